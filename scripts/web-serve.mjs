// Serves the built site until Ctrl+C, for scripts/web-serve.sh: the address
// once it listens, or one line saying why it cannot, with a port that is free
// where the asked one is taken.
import { serve } from '../tests/web/static_server.mjs';

const [site, portText, usage] = process.argv.slice(2);
const port = Number(portText);
try {
  const { url } = await serve(site, port);
  console.log(`web-serve.sh: serving ${site} at ${url} (Ctrl+C stops it)`);
} catch (error) {
  if (error.code === 'EADDRINUSE') {
    const free = await serve(site, 0);
    const freePort = new URL(free.url).port;
    await free.close();
    console.error(`web-serve.sh: port ${port} is taken; port ${freePort} is free: ${usage} ${freePort}`);
  } else {
    console.error(`web-serve.sh: cannot serve on port ${port}: ${error.message}`);
  }
  process.exit(1);
}
