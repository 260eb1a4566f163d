// A tiny static web server for the built site: files from one folder, on
// 127.0.0.1 and a port the system chooses. The page's wasm must come over
// HTTP with its own type; file:// pages cannot load it.
import { createServer } from 'node:http';
import { readFileSync } from 'node:fs';
import { extname, join, normalize, sep } from 'node:path';
import { pathToFileURL } from 'node:url';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.gif': 'image/gif',
  '.png': 'image/png',
  '.woff2': 'font/woff2',
  '.webmanifest': 'application/manifest+json',
  '.txt': 'text/plain; charset=utf-8',
};

// Resolves to { url, close, requests } once the server listens.
// `cacheControl` is the header every answer carries; a server that lets
// browsers keep its files (a max-age) is what an ordinary web server is to a
// page. `fault(path)`, where given, may answer a file otherwise: with
// { status }, with another { body }, with { stallAfter } bytes and then
// nothing, with { drop: true } (the connection cut), or with { hold: true }
// (no answer until release() is called). `requests` lists every request
// answered: its path and the bytes of its body. `link`, where given, is a
// slow network between browser and server: { latency } ms before each answer
// starts, and { kbps } kilobits a second for all answers together.
export function serve(root, port = 0, { cacheControl = 'no-store', fault, link } = {}) {
  const requests = [];
  let linkFree = 0;
  // Sends `body` as the link allows: in slices, each once the link has
  // carried the slices before it, whichever answer they belong to.
  function send(response, headers, body) {
    if (!link) {
      response.writeHead(200, headers).end(body);
      return;
    }
    const slice = 1024;
    const sliceMs = (slice * 8) / link.kbps;
    setTimeout(function next(offset) {
      if (offset === 0) response.writeHead(200, headers);
      if (offset >= body.length) {
        response.end();
        return;
      }
      const now = performance.now();
      linkFree = Math.max(linkFree, now) + sliceMs;
      setTimeout(() => {
        response.write(body.subarray(offset, offset + slice));
        next(offset + slice);
      }, linkFree - now);
    }, link.latency, 0);
  }
  const held = [];
  const sockets = new Set();
  const server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    const wrong = fault?.(path);
    if (wrong?.drop) {
      request.socket.destroy();
      return;
    }
    if (wrong?.hold) {
      held.push(() => answer(request, response, path, undefined));
      return;
    }
    answer(request, response, path, wrong);
  });
  function answer(request, response, path, wrong) {
    const file = normalize(join(root, path.endsWith('/') ? `${path}index.html` : path));
    if (!file.startsWith(normalize(root) + sep)) {
      response.writeHead(403).end();
      return;
    }
    if (wrong?.status) {
      requests.push({ path, bytes: 0 });
      response.writeHead(wrong.status).end();
      return;
    }
    try {
      // The files are small and local: read at once, without a round trip
      // through the thread pool for each of them.
      const body = wrong?.body ?? readFileSync(file);
      requests.push({ path, bytes: body.length });
      const headers = {
        'Content-Type': types[extname(file)] ?? 'application/octet-stream',
        'Content-Length': body.length,
        'Cache-Control': cacheControl,
      };
      if (wrong?.stallAfter !== undefined) response.writeHead(200, headers).write(body.subarray(0, wrong.stallAfter));
      else send(response, headers, body);
    } catch {
      requests.push({ path, bytes: 0 });
      response.writeHead(404).end();
    }
  }
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.once('close', () => sockets.delete(socket));
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      resolve({
        url: `http://127.0.0.1:${server.address().port}/`,
        requests,
        // Answers the requests held so far.
        release: () => held.splice(0).forEach((go) => go()),
        // Stops at once: the connections still open (a stalled answer, a
        // browser's idle ones) are cut.
        close: () => new Promise((done) => {
          server.close(done);
          for (const socket of sockets) socket.destroy();
        }),
      });
    });
  });
}

// As a program: node static_server.mjs SITE_DIR [PORT] serves until stopped.
if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  const { url } = await serve(process.argv[2] ?? '.', Number(process.argv[3] ?? 8080));
  console.log(`Serving ${process.argv[2] ?? '.'} at ${url}`);
}
