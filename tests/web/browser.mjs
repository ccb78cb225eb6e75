// Starts the system's Chromium for the web tests and benchmarks. Playwright's
// own browser download is not used: the browser is whatever `chromium` (or
// the QUILLOP_CHROMIUM setting) names, found on PATH like any other tool.
import { accessSync, constants } from 'node:fs';
import { delimiter, join } from 'node:path';
import { chromium } from 'playwright-core';

export function findChromium() {
  const named = process.env.QUILLOP_CHROMIUM;
  const candidates = named ? [named] : ['chromium', 'chromium-browser', 'google-chrome'];
  for (const name of candidates) {
    const paths = name.includes('/') ? [name] : (process.env.PATH || '').split(delimiter).map((dir) => join(dir, name));
    for (const path of paths) {
      try {
        accessSync(path, constants.X_OK);
        return path;
      } catch (e) {
        // Not here; try the next folder.
      }
    }
  }
  throw new Error('no Chromium found (install it with scripts/setup-deps, or set QUILLOP_CHROMIUM to its path)');
}

// The background-networking flags keep Chromium from calling out of a
// machine with no network; SwiftShader gives WebGL without a GPU. Playwright
// adds --headless and a fresh profile itself.
export function chromiumArgs() {
  return [
    '--use-angle=swiftshader',
    '--enable-unsafe-swiftshader',
    '--ignore-gpu-blocklist',
    '--disable-quic',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--disable-default-apps',
    '--disable-extensions',
  ];
}

// Chromium's sandbox cannot start as root, and only then is it turned off
// (Playwright would otherwise pass --no-sandbox for everyone).
export function launchBrowser() {
  return chromium.launch({ executablePath: findChromium(), headless: true, args: chromiumArgs(),
                           chromiumSandbox: process.getuid?.() !== 0 });
}

// A phone held upright: the size of a common 6-inch screen, touch only.
export const phone = {
  viewport: { width: 390, height: 780 },
  deviceScaleFactor: 2,
  hasTouch: true,
  isMobile: true,
};

// The built site served as a static host serves it, and one browser for a
// test file: { url, browser, close() }.
export async function serveSite(site) {
  const { startServer } = await import('../../scripts/serve-web.mjs');
  const started = await startServer({ root: site });
  const browser = await launchBrowser();
  return {
    url: started.url,
    browser,
    close: async () => {
      await browser.close();
      started.server.close();
    },
  };
}
