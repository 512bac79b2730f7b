// The page's local server: static files only, on 127.0.0.1, no network
// beyond it.  node web/serve.mjs [port]   (or: npm run demo, in js/)
// It serves web/, the package's built module (js/dist/) at /vossfilters.mjs,
// the bundled sample prices, and the reference-data readers of the package's
// tests (for the browser test).
import { createServer } from "node:http";
import { existsSync, readFileSync } from "node:fs";
import { dirname, extname, join, normalize } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const web = dirname(fileURLToPath(import.meta.url));
const repo = join(web, "..");

const routes = new Map([
    ["/", join(web, "index.html")],
    ["/vossfilters.mjs", join(repo, "js", "dist", "vossfilters.mjs")],
    ["/sample_prices.txt", join(repo, "examples", "data", "sample_prices.txt")],
    ["/test/reference_data.mjs", join(repo, "js", "test", "reference_data.mjs")],
]);

const types = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".mjs": "text/javascript; charset=utf-8",
    ".css": "text/css; charset=utf-8",
    ".txt": "text/plain; charset=utf-8",
    ".csv": "text/csv; charset=utf-8",
    ".png": "image/png",
};

function fileFor(url) {
    const path = decodeURIComponent(new URL(url, "http://localhost").pathname);
    if (routes.has(path)) return routes.get(path);
    const file = normalize(join(web, path));
    // Only files of web/ itself, never the folders around it.
    return file.startsWith(web + "/") ? file : null;
}

export function startServer(port = 0) {
    if (!existsSync(routes.get("/vossfilters.mjs"))) {
        throw new Error("js/dist/vossfilters.mjs is missing: build the package first (npm run build, in js/)");
    }
    const server = createServer((request, response) => {
        const file = fileFor(request.url);
        if (request.method !== "GET" || file === null || !existsSync(file)) {
            response.writeHead(404, { "content-type": "text/plain" }).end("not found\n");
            return;
        }
        response.writeHead(200, {
            "content-type": types[extname(file)] ?? "application/octet-stream",
            "cache-control": "no-store",
        }).end(readFileSync(file));
    });
    return new Promise((resolve) => {
        server.listen(port, "127.0.0.1", () => resolve(server));
    });
}

if (process.argv[1] && import.meta.url === pathToFileURL(process.argv[1]).href) {
    const server = await startServer(Number(process.argv[2] ?? 8020));
    console.log(`vossfilters page: http://127.0.0.1:${server.address().port}/  (Ctrl+C stops)`);
}
