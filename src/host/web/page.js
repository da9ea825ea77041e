// The page around the emulated PC: the canvas, the keys, the files, the
// start and the end. The emulated PC's own loop (zenobra.js) calls into
// Module.zenobraPage; window.zenobra is the page's state for its tests.
'use strict';

(function () {
  const kWidth = 720;
  const kHeight = 400;
  const kKeptFrames = 1 << 16;  // about a quarter of an hour of frames
  const params = new URLSearchParams(location.search);
  const virtualClock = params.get('clock') === 'virtual';
  const keyTest = params.has('keytest');

  const canvas = document.getElementById('canvas');
  const context = canvas.getContext('2d', {alpha: false});
  const picture = context.createImageData(kWidth, kHeight);
  const prompt = document.getElementById('prompt');
  const ending = document.getElementById('ending');

  // What the tests read.
  const state = {
    phase: 'loading',   // loading, ready, running, ended
    exitCode: null,
    output: '',         // what the program wrote to standard output
    problem: null,      // why the run could not go on (a bad key script)
    frame: null,        // the frame drawn last
    presented: [],      // the frames handed over, in order (the first kKeptFrames)
    drawn: [],          // the frames drawn, one per animation frame at most (the same)
    snapshots: {},      // frame -> PNG data URL (?snap=)
    trace: null,        // the trace lines (?trace=1), once the run has ended
    storageError: null,
    idle: null,         // {typed, frame}: the program found no key waiting, after `typed` keys
    files: () => Module.zenobraFiles.list().map((file) => ({name: file.name, bytes: Array.from(file.bytes)})),
  };
  window.zenobra = state;

  // The largest whole scale at which the picture fits the page.
  function fit() {
    const room = Math.min((window.innerWidth - 24) / kWidth, (window.innerHeight - 160) / kHeight);
    const scale = Math.max(1, Math.floor(room));
    canvas.style.width = kWidth * scale + 'px';
    canvas.style.height = kHeight * scale + 'px';
  }
  window.addEventListener('resize', fit);
  fit();

  // The newest picture is drawn on the next animation frame: the part of it
  // that changed since the last drawing.
  let latest = null;
  let drawPending = false;
  let changed = null;  // {x, y, width, height}
  function draw() {
    drawPending = false;
    if (latest === null || changed === null) return;
    context.putImageData(picture, 0, 0, changed.x, changed.y, changed.width, changed.height);
    changed = null;
    state.frame = latest;
    if (state.drawn.length < kKeptFrames) state.drawn.push(latest);
  }

  // Input for the emulated PC, taken when it next looks.
  const queue = [];
  let waiter = null;
  function push(input) {
    queue.push(input);
    if (keyTest) {
      Module._zenobra_key_test_input();
      return;
    }
    if (waiter) {
      const wake = waiter;
      waiter = null;
      wake();
    }
  }

  function modifiers(event) {
    return (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0) |
           (event.getModifierState('AltGraph') ? 8 : 0) | (event.getModifierState('NumLock') ? 16 : 0);
  }

  // Keys the browser keeps: pasting (the paste event types the text), and
  // F11/F12, which the program has no use for.
  function browsersOwn(event) {
    if (event.metaKey) return true;
    if (event.code === 'F11' || event.code === 'F12') return true;
    return (event.ctrlKey && !event.altKey && event.code === 'KeyV') || (event.shiftKey && event.code === 'Insert');
  }

  let startWith = null;  // set while the page waits for the key or click that starts the program
  window.addEventListener('keydown', (event) => {
    if (startWith) {
      if (browsersOwn(event) || event.repeat) return;
      event.preventDefault();
      startWith(event.code);
      return;
    }
    if (state.phase !== 'running' && !keyTest) return;
    if (browsersOwn(event)) return;
    event.preventDefault();
    push({kind: 1, code: event.code, key: event.key, modifiers: modifiers(event)});
  }, true);
  window.addEventListener('keyup', (event) => {
    if (state.phase !== 'running' && !keyTest) return;
    if (!browsersOwn(event)) event.preventDefault();
    push({kind: 2, code: event.code, key: event.key, modifiers: modifiers(event)});
  }, true);
  document.addEventListener('paste', (event) => {
    if (state.phase !== 'running' && !keyTest) return;
    event.preventDefault();
    const text = Array.from(event.clipboardData.getData('text'));
    for (let at = 0; at < text.length; at += 200) push({kind: 3, text: text.slice(at, at + 200).join('')});
  });
  const breakButton = document.getElementById('break');
  breakButton.addEventListener('mousedown', (event) => event.preventDefault());  // the keys stay with the page
  breakButton.addEventListener('click', () => {
    if (state.phase === 'running') push({kind: 4});
  });
  document.getElementById('again').addEventListener('click', () => location.reload());

  // The application files, each with a link to its bytes as written.
  let links = [];
  function listFiles() {
    for (const url of links) URL.revokeObjectURL(url);
    links = [];
    const list = document.getElementById('file-list');
    list.textContent = '';
    const files = Module.zenobraFiles.list();
    document.getElementById('files-title').textContent =
        files.length ? 'Applications written (kept in this browser):' : 'No application written yet.';
    for (const file of files) {
      const url = URL.createObjectURL(new Blob([file.bytes], {type: 'application/octet-stream'}));
      links.push(url);
      const link = document.createElement('a');
      link.href = url;
      link.download = file.name;
      link.textContent = file.name;
      const item = document.createElement('li');
      item.append(link, ' (' + file.bytes.length + ' bytes)');
      list.append(item);
    }
  }

  function snapshot(frame) {
    const scratch = document.createElement('canvas');
    scratch.width = kWidth;
    scratch.height = kHeight;
    scratch.getContext('2d', {alpha: false}).putImageData(picture, 0, 0);
    state.snapshots[frame] = scratch.toDataURL('image/png');
  }

  // The calls of the emulated PC's loop.
  const page = {
    waitForInput(ms, resolve) {
      if (queue.length) return resolve();
      // Timers go by whole milliseconds and may fire a little early: rounded
      // up, the wait does not end before its time.
      const timer = setTimeout(() => {
        waiter = null;
        resolve();
      }, Math.ceil(ms));
      waiter = () => {
        clearTimeout(timer);
        resolve();
      };
    },
    takeInput() { return queue.shift(); },
    // The emulated PC's picture at `pointer` (RGBA, row by row) changed in
    // `rect`.
    picture(pointer, frame, isSnapshot, rect) {
      for (let y = rect.y; y < rect.y + rect.height; ++y) {
        const row = (y * kWidth + rect.x) * 4;
        picture.data.set(HEAPU8.subarray(pointer + row, pointer + row + rect.width * 4), row);
      }
      if (isSnapshot) {
        snapshot(frame);
        return;
      }
      latest = frame;
      if (changed === null) {
        changed = rect;
      } else {
        const right = Math.max(changed.x + changed.width, rect.x + rect.width);
        const bottom = Math.max(changed.y + changed.height, rect.y + rect.height);
        changed = {x: Math.min(changed.x, rect.x), y: Math.min(changed.y, rect.y)};
        changed.width = right - changed.x;
        changed.height = bottom - changed.y;
      }
      if (state.presented.length < kKeptFrames) state.presented.push(frame);
      if (!drawPending) {
        drawPending = true;
        requestAnimationFrame(draw);
      }
    },
    drawNow() { draw(); },
    keyboardIdle(keys, frame) { state.idle = {typed: keys, frame: frame}; },
    stdout(bytes) { state.output += String.fromCharCode.apply(null, bytes); },
    problem(text) { state.problem = text; },
    filesChanged() { listFiles(); },
  };

  function ended(code) {
    state.exitCode = code;
    if (params.get('trace') === '1') {
      const text = Module.zenobraFiles.readText('/tmp/trace.txt');
      state.trace = text === null ? null : text.split('\n').filter((line) => line !== '');
    }
    draw();
    const line = (state.problem || state.output).trim();
    document.getElementById('ending-text').textContent =
        'The program ended with exit code ' + code + '.' + (line ? ' ' + line : '');
    ending.hidden = false;
    state.phase = 'ended';
    listFiles();
  }

  function run(heldCode) {
    startWith = null;
    prompt.hidden = true;
    state.phase = 'running';
    const trace = params.get('trace') === '1' ? 1 : 0;
    const call = virtualClock
        ? Module.ccall('zenobra_run_script', 'number', ['string', 'string', 'number'],
                       [params.get('keys') || '', params.get('snap') || '', trace], {async: true})
        : Module.ccall('zenobra_run', 'number', ['string', 'number'], [heldCode, trace], {async: true});
    Promise.resolve(call).then(ended, (error) => {
      state.problem = 'The emulated PC stopped: ' + error;
      ended(null);
    });
  }

  function ready() {
    listFiles();
    if (keyTest) {
      Module._zenobra_key_test();
      prompt.hidden = true;
      state.resetKeys = () => Module._zenobra_key_test();
      state.keyWords = () => {
        const words = [];
        for (let word; (word = Module._zenobra_key_test_word()) >= 0;) words.push(word);
        return {words: words, port: Module._zenobra_key_test_port()};
      };
      state.phase = 'ready';
      return;
    }
    state.phase = 'ready';
    if (virtualClock) return run('');
    // The key or click that starts the program is the one that started it
    // on the PC: still down while the title waits for its release.
    startWith = run;
    canvas.addEventListener('click', () => { if (startWith) run(''); });
    prompt.addEventListener('click', () => { if (startWith) run(''); });
  }

  window.Module = {
    canvas: canvas,
    zenobraPage: page,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    onRuntimeInitialized() {
      Module._zenobra_show_start();
      Module.zenobraFiles.mount((error) => {
        if (error) {
          state.storageError = String(error);
          const note = document.getElementById('storage');
          note.textContent = 'This browser keeps no files for this page (' + state.storageError + '): a form cannot be written.';
          note.hidden = false;
        }
        ready();
      });
    },
  };
})();
