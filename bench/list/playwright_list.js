// The same pages with Playwright as its users run a list: one browser kept
// for the whole list, CONCURRENCY pages at once, each in a fresh browser
// context (as Pixcli's list mode does), a full-page PNG of each.
// Usage: node playwright_list.js LIST CONCURRENCY   (LIST: lines "URL OUT.png")
const fs = require('fs');
const { chromium } = require('playwright-core');

(async () => {
  const [listFile, concurrency] = process.argv.slice(2);
  const jobs = fs.readFileSync(listFile, 'utf8').split('\n').filter(Boolean).map((l) => l.split(' '));
  const browser = await chromium.launch({
    executablePath: '/usr/lib/chromium/chromium-headless-shell',
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking',
           '--disable-component-update', '--disable-sync', '--no-first-run'],
  });
  let next = 0;
  let failed = 0;
  const worker = async () => {
    while (next < jobs.length) {
      const [url, out] = jobs[next++];
      const context = await browser.newContext({ viewport: { width: 1920, height: 1080 } });
      try {
        const page = await context.newPage();
        await page.goto(url, { waitUntil: 'load' });
        await page.screenshot({ path: out, fullPage: true });
      } catch (e) {
        failed++;
        console.error(url, e.message);
      } finally {
        await context.close();
      }
    }
  };
  try {
    await Promise.all(Array.from({ length: Number(concurrency) }, worker));
  } finally {
    await browser.close();
  }
  process.exit(failed ? 1 : 0);
})().catch((e) => { console.error(e); process.exit(1); });
