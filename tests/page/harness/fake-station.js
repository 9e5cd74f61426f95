// A relay station on 127.0.0.1 that answers GET /v1/models with a catalog,
// and only for the one key it was given.

import http from 'node:http';

export function catalogOf(ids) {
  return { data: ids.map((id) => (typeof id === 'string' ? { id } : id)) };
}

export async function startFakeStation({ key, catalog }) {
  const requests = [];
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    const authorised = request.headers.authorization === `Bearer ${key}`;
    requests.push({ method: request.method, path: url.pathname, query: url.search, authorised });
    if (request.method !== 'GET' || url.pathname !== '/v1/models') {
      response.writeHead(404).end();
    } else if (!authorised) {
      response.writeHead(401).end();
    } else {
      response.writeHead(200, { 'Content-Type': 'application/json' });
      response.end(JSON.stringify(station.catalog));
    }
  });
  const station = { catalog, requests };
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  station.baseUrl = `http://127.0.0.1:${server.address().port}`;
  station.close = () => new Promise((resolve) => server.close(resolve));
  return station;
}
