#!/usr/bin/env node
// Writes files.json into a built site: every file with its size (the page's
// loading bar and the service worker's cache list) and a version hash over
// all of them (a new build gets a new cache). Usage: site-files.mjs SITE_DIR
import { createHash } from 'node:crypto';
import { readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join, relative, sep } from 'node:path';

const site = process.argv[2];
if (!site) {
  console.error('usage: site-files.mjs SITE_DIR');
  process.exit(2);
}

function walk(dir) {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name);
    return entry.isDirectory() ? walk(path) : [path];
  });
}

const files = {};
const hash = createHash('sha256');
let names;
try {
  names = walk(site).map((path) => relative(site, path).split(sep).join('/'))
    // A .br beside a file is the same file, precompressed for the server.
    .filter((name) => name !== 'files.json' && !name.endsWith('.md') && !name.endsWith('.br')).sort();
} catch (e) {
  console.error('site-files: cannot read ' + site + ': ' + e.message);
  process.exit(2);
}
for (const name of names) {
  const bytes = readFileSync(join(site, name));
  files[name] = statSync(join(site, name)).size;
  hash.update(name + '\0').update(bytes);
}
const version = hash.digest('hex').slice(0, 16);
writeFileSync(join(site, 'files.json'), JSON.stringify({ version, files }, null, 1) + '\n');
console.log('site-files: ' + names.length + ' files, version ' + version);
