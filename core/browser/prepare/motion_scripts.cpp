/*
 * Builds two JavaScript expressions as text; running them is up to the caller. One stops motion,
 * the other reports whether the page kept still. The first replaces requestAnimationFrame with a
 * function that never calls back, and the second waits for such callbacks, so the two must not run
 * in the same world.
 */
#include "browser/prepare/motion_scripts.h"

// finish() throws for an animation without an end, hence the cancel. The capturing listeners run
// stopAll again whenever a later animation or transition starts.
QString StopMotionExpression()
{
    return QStringLiteral(R"JS(
(() => {
  const stop = animation => {
    try {
      const timing = animation.effect && animation.effect.getComputedTiming();
      if (timing && Number.isFinite(timing.endTime))
        animation.finish();
      else
        animation.cancel();
    } catch (error) {
      animation.cancel();
    }
  };
  const stopAll = () => document.getAnimations().forEach(stop);
  stopAll();
  for (const name of ['animationstart', 'transitionrun', 'transitionstart'])
    addEventListener(name, stopAll, true);
  const style = document.createElement('style');
  style.textContent = '*, *::before, *::after { caret-color: transparent !important; }';
  (document.head || document.documentElement).appendChild(style);
  for (const video of document.querySelectorAll('video')) {
    video.pause();
    video.currentTime = 0;
  }
  window.requestAnimationFrame = () => 0;
  return true;
})()
)JS");
}

// All waits share limitMs: with 3000 and fonts that take 2500, the first frame gets at most 500.
// Changes up to that frame are discarded, and the next two are judged. False can come well before
// the limit, when something changed or still runs.
QString StillnessExpression(int limitMs)
{
    return QStringLiteral(R"JS(
(async limitMs => {
  const started = performance.now();
  const left = () => Math.max(0, limitMs - (performance.now() - started));
  const within = (promise, ms) =>
    Promise.race([promise, new Promise(resolve => setTimeout(() => resolve(false), ms))]);
  if (!(await within(document.fonts.ready.then(() => true), left())))
    return false;
  let changed = false;
  const observer = new MutationObserver(() => { changed = true; });
  observer.observe(document, {subtree: true, childList: true, attributes: true, characterData: true});
  const frame = () => within(new Promise(resolve => requestAnimationFrame(() => resolve(true))),
                             Math.min(1000, left()));
  try {
    if (!(await frame()))
      return false;
    changed = false;
    if (!(await frame()) || !(await frame()))
      return false;
    const moving = document.getAnimations().some(animation => animation.playState === 'running');
    return !changed && !moving && document.fonts.status === 'loaded';
  } finally {
    observer.disconnect();
  }
})(%1)
)JS")
        .arg(limitMs);
}
