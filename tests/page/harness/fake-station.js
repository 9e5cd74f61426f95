// A relay station on 127.0.0.1 that answers GET /v1/models with a catalog,
// and only for the one key it was given; it answers the clients' own
// requests (POST /v1/messages, POST /v1/responses) with one short text for a
// model of its catalog, unless the test takes a protocol away
// (station.offers). A test holds the catalog back by setting
// station.catalogHeld to a promise: the answer waits for it.

import http from 'node:http';

export function catalogOf(ids) {
  return { data: ids.map((id) => (typeof id === 'string' ? { id } : id)) };
}

const STREAMS = {
  '/v1/messages': (model) => [
    { type: 'message_start', message: { id: 'msg_1', type: 'message', role: 'assistant', model, content: [] } },
    { type: 'content_block_delta', index: 0, delta: { type: 'text_delta', text: 'Hi' } },
    { type: 'message_stop' },
  ],
  '/v1/responses': (model) => [
    { type: 'response.created', response: { id: 'resp_1', model, status: 'in_progress' } },
    { type: 'response.output_text.delta', delta: 'Hi' },
    { type: 'response.completed', response: { id: 'resp_1', model, status: 'completed' } },
  ],
};

function readBody(request) {
  return new Promise((resolve) => {
    let body = '';
    request.on('data', (piece) => (body += piece));
    request.on('end', () => resolve(body));
  });
}

async function answerClient(station, request, response, path) {
  const { model } = JSON.parse((await readBody(request)) || '{}');
  if (!station.catalog.data.some((entry) => entry.id === model)) {
    response.writeHead(400, { 'Content-Type': 'application/json' });
    response.end(JSON.stringify({ error: { type: 'invalid_request_error', message: `model ${model} not found` } }));
    return;
  }
  response.writeHead(200, { 'Content-Type': 'text/event-stream' });
  response.end(STREAMS[path](model).map((event) => `event: ${event.type}\ndata: ${JSON.stringify(event)}\n\n`).join(''));
}

export async function startFakeStation({ key, catalog }) {
  const requests = [];
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    const authorised = request.headers.authorization === `Bearer ${key}`;
    requests.push({ method: request.method, path: url.pathname, query: url.search, authorised });
    const offered = request.method === 'POST' && STREAMS[url.pathname] && station.offers[url.pathname] !== false;
    if (!offered && (request.method !== 'GET' || url.pathname !== '/v1/models')) {
      response.writeHead(404).end();
    } else if (!authorised) {
      response.writeHead(401).end();
    } else if (offered) {
      answerClient(station, request, response, url.pathname);
    } else {
      Promise.resolve(station.catalogHeld).then(() => {
        response.writeHead(200, { 'Content-Type': 'application/json' });
        response.end(JSON.stringify(station.catalog));
      });
    }
  });
  const station = { catalog, requests, offers: {}, catalogHeld: null };
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  station.baseUrl = `http://127.0.0.1:${server.address().port}`;
  station.close = () => new Promise((resolve) => server.close(resolve));
  return station;
}
