// DOSBox-X (the WebAssembly build of npm's `emulators` package) for the
// DOSBox-X sessions: one emulator, run headless under node, driven by one
// JSON command a line on standard input, each answered by one JSON line on
// standard output.
//
//   {"cmd": "start", "conf": TEXT, "files": {NAME: HOST_PATH}}
//       starts DOSBox-X with dosbox.conf TEXT, the files in its drive C:
//   {"cmd": "keys", "events": [[CODE, DOWN, GAP_MS], ...]}
//       key events (js-dos key codes), each GAP_MS after the one before
//   {"cmd": "shot", "path": P}     the newest frame as raw RGB into P
//                                  -> {"width": W, "height": H, "frame": N}
//   {"cmd": "record", "path": P, "frames": N, "ms": T}
//       the next N pictures that differ from the one before (fewer if T ms
//       pass first), raw RGB one after the other into P -> {"count": C}
//   {"cmd": "read", "name": NAME, "size": S}
//       a file in the top folder of drive C:, its name in any case ->
//       {"data": BASE64}, or {"data": null} when there is none (or, with S,
//       while it holds other than S bytes: it is not read before then)
//   {"cmd": "exit"}
// Every answer also carries "stdout", what DOSBox-X's console printed since
// the last answer.
"use strict";
const fs = require("fs");
const path = require("path");
const readline = require("readline");

require("emulators");
const emulators = global.emulators;
emulators.pathPrefix = path.join(path.dirname(require.resolve("emulators")), "/");

let ci = null;
let frame = null;   // the newest picture, RGB
let frameCount = 0;
let width = 0, height = 0;
let console_ = "";
let recorder = null;

function answer(object) {
  object.stdout = console_;
  console_ = "";
  process.stdout.write(JSON.stringify(object) + "\n");
}

function onFrame(rgb, rgba) {
  const source = rgb || rgba;
  if (!source) return;
  const pixels = width * height;
  const out = Buffer.alloc(pixels * 3);
  if (rgb) {
    Buffer.from(rgb.buffer, rgb.byteOffset, pixels * 3).copy(out);
  } else {
    for (let i = 0; i < pixels; i++) {
      out[3 * i] = rgba[4 * i];
      out[3 * i + 1] = rgba[4 * i + 1];
      out[3 * i + 2] = rgba[4 * i + 2];
    }
  }
  const changed = frame === null || !out.equals(frame);
  frame = out;
  frameCount++;
  if (recorder && changed) {
    fs.writeSync(recorder.fd, out);
    if (++recorder.count === recorder.frames) endRecording();
  }
}

function endRecording() {
  if (!recorder) return;
  fs.closeSync(recorder.fd);
  clearTimeout(recorder.timer);
  const { done, count } = recorder;
  recorder = null;
  done(count);
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function handle(command) {
  switch (command.cmd) {
    case "start": {
      const files = Object.entries(command.files || {}).map(([name, host]) => (
        { path: name, contents: new Uint8Array(fs.readFileSync(host)) }));
      ci = await emulators.dosboxXNode(
        [...files, { dosboxConf: command.conf, jsdosConf: { version: "8" } }]);
      ci.events().onStdout((text) => { console_ += text; });
      ci.events().onFrameSize((w, h) => { width = w; height = h; frame = null; });
      ci.events().onFrame(onFrame);
      width = ci.width();
      height = ci.height();
      return {};
    }
    case "keys":
      for (const [code, down, gap] of command.events) {
        if (gap) await sleep(gap);
        ci.sendKeyEvent(code, down);
      }
      return {};
    case "shot":
      while (frame === null) await sleep(10);
      fs.writeFileSync(command.path, frame);
      return { width, height, frame: frameCount };
    case "record": {
      const fd = fs.openSync(command.path, "w");
      const count = await new Promise((done) => {
        recorder = { fd, frames: command.frames, count: 0, done, timer: setTimeout(endRecording, command.ms) };
      });
      return { width, height, count };
    }
    case "read": {
      // Only a file that is there is read: a failed read leaves the
      // package's file transfer broken for the reads after it.
      const tree = await ci.fsTree();
      const node = (tree.nodes || []).find((n) => n.nodes === null &&
        n.name.toUpperCase() === command.name.toUpperCase());
      if (!node || (command.size !== undefined && node.size !== command.size)) return { data: null };
      return { data: Buffer.from(await ci.fsReadFile(node.name)).toString("base64") };
    }
    case "exit":
      answer({});
      process.exit(0);
    default:
      throw new Error(`unknown command ${command.cmd}`);
  }
}

const lines = readline.createInterface({ input: process.stdin });
let queue = Promise.resolve();
lines.on("line", (line) => {
  queue = queue.then(async () => {
    try {
      answer(await handle(JSON.parse(line)));
    } catch (error) {
      answer({ error: String(error && error.stack || error) });
    }
  });
});
lines.on("close", () => queue.then(() => process.exit(0)));
