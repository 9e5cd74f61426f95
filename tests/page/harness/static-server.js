// Serves the page as the window serves it (the build's joined copy of ui/,
// named by TARVOX_PAGE_DIR) over http on 127.0.0.1 under the window's
// content security policy.

import { readFile } from 'node:fs/promises';
import http from 'node:http';
import path from 'node:path';

function pageDir() {
  const dir = process.env.TARVOX_PAGE_DIR;
  if (!dir) throw new Error('TARVOX_PAGE_DIR must name the built page folder (build/<preset>/page)');
  return `${path.resolve(dir)}${path.sep}`;
}

const CONTENT_SECURITY_POLICY =
  "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; connect-src 'none'";

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
};

function fileFor(root, urlPath) {
  const relative = decodeURIComponent(urlPath === '/' ? '/index.html' : urlPath);
  const resolved = path.resolve(root, `.${relative}`);
  return resolved.startsWith(root) ? resolved : null;
}

async function answer(root, request, response) {
  const file = fileFor(root, new URL(request.url, 'http://127.0.0.1').pathname);
  const type = file && TYPES[path.extname(file)];
  try {
    if (!type) throw new Error('not served');
    const body = await readFile(file);
    response.writeHead(200, {
      'Content-Type': type,
      'Content-Security-Policy': CONTENT_SECURITY_POLICY,
      'Cache-Control': 'no-store',
    });
    response.end(body);
  } catch {
    response.writeHead(404, { 'Content-Type': 'text/plain' });
    response.end('not found');
  }
}

export async function startStaticServer() {
  const root = pageDir();
  const server = http.createServer((request, response) => {
    answer(root, request, response);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    origin: `http://127.0.0.1:${server.address().port}`,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}
