// A minimal Playwright capture, the way its users write one: launch, open the
// page, screenshot, close. Usage: node playwright_capture.js URL OUT.png full|viewport
const { chromium } = require('playwright-core');

(async () => {
  const [url, out, mode] = process.argv.slice(2);
  const browser = await chromium.launch({
    executablePath: '/usr/lib/chromium/chromium-headless-shell',
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking',
           '--disable-component-update', '--disable-sync', '--no-first-run'],
  });
  try {
    const page = await browser.newPage({ viewport: { width: 1920, height: 1080 } });
    await page.goto(url, { waitUntil: 'load' });
    await page.screenshot({ path: out, fullPage: mode === 'full' });
  } finally {
    await browser.close();
  }
})().catch((e) => { console.error(e); process.exit(1); });
