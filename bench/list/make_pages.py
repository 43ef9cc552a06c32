#!/usr/bin/env python3
"""Writes the benchmark's 100 local pages into a folder: small pages of
different kinds (text, tables, boxes, a picture drawn by script) and, every
twentieth page, a long one of several screens."""
import sys
from pathlib import Path

folder = Path(sys.argv[1])
count = int(sys.argv[2]) if len(sys.argv) > 2 else 100
folder.mkdir(parents=True, exist_ok=True)

LOREM = ("Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt ut "
         "labore et dolore magna aliqua. Ut enim ad minim veniam, quis nostrud exercitation ullamco. ")


def small(n):
    kind = n % 4
    hue = (n * 37) % 360
    head = (f"<!doctype html><html><head><meta charset='utf-8'><title>Page {n}</title><style>"
            f"body{{font-family:sans-serif;margin:24px;background:hsl({hue},40%,96%)}}"
            f"h1{{color:hsl({hue},60%,35%)}} td{{border:1px solid #999;padding:4px}}"
            f".box{{display:inline-block;width:160px;height:90px;margin:8px;background:hsl({hue},70%,60%)}}"
            f"</style></head><body><h1>Page {n}</h1>")
    if kind == 0:
        body = "".join(f"<p>{LOREM * 3}</p>" for _ in range(6))
    elif kind == 1:
        rows = "".join(f"<tr><td>{r}</td><td>{r * n}</td><td>{LOREM[:40]}</td></tr>" for r in range(30))
        body = f"<table>{rows}</table>"
    elif kind == 2:
        body = "".join(f"<div class='box' style='filter:hue-rotate({i * 20}deg)'></div>" for i in range(24))
    else:
        body = ("<canvas id='c' width='900' height='500'></canvas><script>"
                "const g=document.getElementById('c').getContext('2d');"
                f"for(let i=0;i<200;i++){{g.fillStyle='hsl('+(i*7+{hue})%360+',70%,50%)';"
                "g.fillRect((i*53)%860,(i*31)%460,40,40);}</script>")
    return head + body + "</body></html>"


def long(n):
    sections = "".join(f"<h2>Section {s}</h2><p>{LOREM * 8}</p>"
                       f"<div style='height:400px;background:linear-gradient(hsl({s * 29 % 360},60%,70%),#fff)'></div>"
                       for s in range(24))
    return (f"<!doctype html><html><head><meta charset='utf-8'><title>Long {n}</title>"
            f"<style>body{{font-family:serif;margin:32px}}</style></head><body><h1>Long page {n}</h1>"
            f"{sections}</body></html>")


for n in range(1, count + 1):
    (folder / f"page{n:03}.html").write_text(long(n) if n % 20 == 0 else small(n), encoding="utf-8")
