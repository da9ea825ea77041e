// The page around the emulated PC: the picture, the keys (a keyboard's, the
// on-screen ones and the system keyboard's text), the program's screen
// read out as text, the files, the start and the end, and the one run at a
// time among the page's tabs. The emulated PC's own loop (zenobra.js) calls
// into Module.zenobraPage; window.zenobra is the page's state for its tests.
'use strict';

(function () {
  const kWidth = 720;
  const kHeight = 400;
  const kKeptFrames = 1 << 16;  // about a quarter of an hour of frames
  const kLock = 'zenobra-program';  // held by the tab whose program runs
  const params = new URLSearchParams(location.search);
  const virtualClock = params.get('clock') === 'virtual';
  const keyTest = params.has('keytest');

  const byId = (id) => document.getElementById(id);
  const stage = byId('stage');
  const screen = byId('screen');
  const canvas = byId('canvas');
  const context = canvas.getContext('2d', {alpha: false});
  const picture = context.createImageData(kWidth, kHeight);
  const start = byId('start');
  const busy = byId('busy');
  const touch = byId('touch');
  const typing = byId('typing');
  const ending = byId('ending');
  const screenText = byId('screen-text');
  const breakButtons = document.querySelectorAll('.break');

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
    screenText: '',     // the screen as the page reads it out
    files: () => Module.zenobraFiles.list().map((file) => ({name: file.name, bytes: Array.from(file.bytes)})),
  };
  window.zenobra = state;

  // The picture fills the window above the controls: at a whole number of
  // device pixels for each of its pixels where one at least fits (every
  // stroke then as wide as every other), else scaled down smoothly; placed
  // on whole device pixels.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const width = stage.clientWidth;
    const height = stage.clientHeight;
    const whole = Math.floor(Math.min(width * ratio / kWidth, height * ratio / kHeight) + 1e-9);
    const scale = whole >= 1 ? whole / ratio : Math.min(width / kWidth, height / kHeight);
    canvas.classList.toggle('smooth', whole < 1);
    // Centred, at a whole number of CSS pixels that is also one of device
    // pixels (Chromium draws a box at a fraction of a CSS pixel a device
    // pixel off).
    const place = (room, size) => {
      const centred = Math.max(0, Math.floor((room - size) / 2));
      for (let at = centred; at >= 0; --at) {
        if (Math.abs(at * ratio - Math.round(at * ratio)) < 1e-6) return at;
      }
      return centred;
    };
    screen.style.width = kWidth * scale + 'px';
    screen.style.height = kHeight * scale + 'px';
    screen.style.left = place(width, kWidth * scale) + 'px';
    screen.style.top = place(height, kHeight * scale) + 'px';
    screen.style.visibility = 'visible';
  }
  window.addEventListener('resize', fit);
  // A move to a screen of another scale, or a zoom, changes the stage's
  // size in device pixels only.
  if (typeof ResizeObserver === 'function') {
    try {
      new ResizeObserver(fit).observe(stage, {box: 'device-pixel-content-box'});
    } catch (e) {
      // Without device pixel boxes a window's resize is all there is.
    }
  }

  // The newest picture is drawn on the next animation frame: the part of it
  // that changed since the last drawing.
  let latest = null;
  let drawPending = false;
  let changed = null;  // {x, y, width, height}
  function putPicture(target) {
    target.putImageData(picture, 0, 0);
  }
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
  function pressKey(code, key) {
    push({kind: 1, code: code, key: key, modifiers: 0});
    push({kind: 2, code: code, key: key, modifiers: 0});
  }
  function pushText(text) {
    const characters = Array.from(text);
    for (let at = 0; at < characters.length; at += 200) push({kind: 3, text: characters.slice(at, at + 200).join('')});
  }
  function ctrlBreak() {
    if (state.phase === 'running') push({kind: 4});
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
  // Keys that belong to the page's own controls while one has the focus.
  function onControl(event) {
    return event.target !== typing && event.target instanceof Element &&
           event.target.closest('button, a, input, select, textarea') !== null;
  }
  // A key whose typing the text input takes (and hands on as text).
  function typesInInput(event) {
    if (event.target !== typing) return false;
    if (event.isComposing || event.keyCode === 229 || event.key === 'Unidentified' || event.key === 'Process') return true;
    if (event.key === 'Backspace') return typing.value !== '';
    return [...event.key].length === 1 && !event.ctrlKey && !event.altKey;
  }

  let startWith = null;  // set while the page waits for the key or click that starts the program
  const sentDown = new Set();  // the keys whose going down the PC was told
  window.addEventListener('keydown', (event) => {
    if (keyTest) {
      if (browsersOwn(event)) return;
      event.preventDefault();
      push({kind: 1, code: event.code, key: event.key, modifiers: modifiers(event)});
      return;
    }
    // Tab, which the program never reads, moves between the page's controls.
    if (event.key === 'Tab' || onControl(event)) return;
    if (startWith) {
      // Only Enter or Space starts, as they press a button.
      if (event.repeat || !['Enter', 'NumpadEnter', 'Space'].includes(event.code)) return;
      event.preventDefault();
      sentDown.add(event.code);
      startWith(event.code);
      return;
    }
    if (state.phase !== 'running' || browsersOwn(event) || typesInInput(event)) return;
    event.preventDefault();
    if (event.target === typing) clearTyping();  // the answer is done, or the field left
    sentDown.add(event.code);
    push({kind: 1, code: event.code, key: event.key, modifiers: modifiers(event)});
  }, true);
  window.addEventListener('keyup', (event) => {
    if (keyTest) {
      if (!browsersOwn(event)) event.preventDefault();
      push({kind: 2, code: event.code, key: event.key, modifiers: modifiers(event)});
      return;
    }
    // (The key that started the program goes up to the PC even before the run is on.)
    if (!sentDown.delete(event.code) || state.phase === 'ended') return;
    event.preventDefault();
    push({kind: 2, code: event.code, key: event.key, modifiers: modifiers(event)});
  }, true);
  document.addEventListener('paste', (event) => {
    if ((state.phase !== 'running' && !keyTest) || event.target === typing || (!keyTest && onControl(event))) return;
    event.preventDefault();
    pushText(event.clipboardData.getData('text'));
  });

  // The system keyboard's text, from the text input: what the input holds,
  // as far as code page 437 can type it, is what the program was given.
  // Predictive and composed input rewrites the text in place: the change
  // goes over as Backspaces and the new characters.
  let given = [];
  function takeTyping() {
    const now = Array.from(typing.value).filter((character) => Module._zenobra_text_types(character.codePointAt(0)) === 1);
    let same = 0;
    while (same < now.length && same < given.length && now[same] === given[same]) same += 1;
    for (let i = given.length; i > same; --i) pressKey('Backspace', 'Backspace');
    if (now.length > same) pushText(now.slice(same).join(''));
    given = now;
  }
  function clearTyping() {
    typing.value = '';
    given = [];
  }
  typing.addEventListener('input', () => {
    if (state.phase === 'running') takeTyping();
  });

  // The on-screen keys. They keep the focus where it is, so that the system
  // keyboard stays up while they are tapped.
  for (const button of touch.querySelectorAll('button')) {
    button.addEventListener('pointerdown', (event) => event.preventDefault());
    if (!button.dataset.code) continue;
    button.addEventListener('click', () => {
      if (state.phase !== 'running') return;
      if (button.dataset.code === 'Backspace' && typing.value !== '') {
        typing.value = Array.from(typing.value).slice(0, -1).join('');
        takeTyping();
        return;
      }
      if (button.dataset.code !== 'Backspace') clearTyping();
      pressKey(button.dataset.code, button.dataset.key);
    });
  }
  // Shown on a touch screen (by the style sheet), and once a touch comes on
  // a screen that also has a mouse.
  function showTouchKeys() {
    if (document.documentElement.classList.contains('touch')) return;
    document.documentElement.classList.add('touch');
    fit();
  }
  window.addEventListener('pointerdown', (event) => { if (event.pointerType === 'touch') showTouchKeys(); }, true);

  for (const button of breakButtons) {
    button.addEventListener('mousedown', (event) => event.preventDefault());  // the keys stay with the picture
    button.addEventListener('click', ctrlBreak);
  }
  const fullscreen = byId('fullscreen');
  fullscreen.hidden = !document.fullscreenEnabled;
  fullscreen.addEventListener('click', () => {
    if (document.fullscreenElement) document.exitFullscreen();
    else document.documentElement.requestFullscreen();
  });
  document.addEventListener('fullscreenchange', () => {
    fullscreen.textContent = document.fullscreenElement ? 'Leave full screen' : 'Full screen';
  });

  // The program's screen in words, from display memory: the menu with its
  // highlighted entry, the form's field being typed with the answer so far,
  // or else the text shown.
  function cleanRow(row) {
    return row.replace(/[\u2500-\u259F\u2219\u00B7\u2022\u221E]/g, ' ')  // lines, blocks and dots
        .split(/ {2,}/).map((part) => (/^(\S )+\S$/.test(part) ? part.replace(/ /g, '') : part)).join(' ')
        .replace(/^[\s|:]+|[\s|:]+$/g, '').replace(/\s+/g, ' ');
  }
  function readScreen() {
    const text = UTF8ToString(Module._zenobra_screen_text());
    if (!text) return null;
    const rows = text.split('\n').slice(0, 25);
    const attributes = HEAPU8.subarray(Module._zenobra_screen_attributes(), Module._zenobra_screen_attributes() + 2000);
    const lines = rows.map(cleanRow);
    const heading = lines.find((line) => /[A-Za-z]/.test(line)) || '';
    for (let row = 0; row < rows.length; ++row) {
      const field = /^(.*)\[([^\]]*)_( *)\]/.exec(rows[row]);
      if (field) {
        // The text input holds no more than the field takes (its cells but
        // the last, where the cursor stays).
        typing.maxLength = [...field[2]].length + field[3].length;
        return `${heading}. ${cleanRow(field[1]).replace(/\s*:$/, '')}: ${field[2]}`;
      }
    }
    const highlighted = rows.findIndex((line, row) => /[A-Za-z]/.test(lines[row]) &&
        [...attributes.subarray(row * 80, row * 80 + 80)].some((attribute) => (attribute & 0x70) !== 0));
    if (highlighted >= 0) {
      let first = highlighted;
      let last = highlighted;
      while (first > 0 && /[A-Za-z0-9]/.test(lines[first - 1])) first -= 1;
      while (last < 24 && /[A-Za-z0-9]/.test(lines[last + 1])) last += 1;
      const entries = lines.slice(first, last + 1);
      return `Menu: ${lines[highlighted]} chosen, ${highlighted - first + 1} of ${entries.length} (${entries.join(', ')}). ` +
             'Up and Down choose, Enter opens the form, Esc quits.';
    }
    return lines.filter((line) => line !== '').join('. ');
  }
  let readAfter = -1;  // the keys typed when the screen was last read out
  function readOut(text) {
    if (text === null || text === state.screenText) return;
    state.screenText = text;
    screenText.textContent = text;
  }

  // The files: for each, the version finished last, to download, and what
  // the program's file holds if that is not the same; read from the storage
  // each time, so that no tab offers what is no longer there.
  let links = [];
  let listing = null;
  let listAgain = false;
  const sameBytes = (a, b) => a.length === b.length && a.every((byte, i) => byte === b[i]);
  function link(name, bytes, text) {
    const url = URL.createObjectURL(new Blob([bytes], {type: 'application/octet-stream'}));
    links.push(url);
    const anchor = document.createElement('a');
    anchor.href = url;
    anchor.download = name;
    anchor.textContent = text;
    return anchor;
  }
  function showFiles(files) {
    for (const url of links) URL.revokeObjectURL(url);
    links = [];
    const list = byId('file-list');
    list.textContent = '';
    byId('files-empty').hidden = files.length > 0;
    for (const file of files) {
      const item = document.createElement('li');
      item.append(Object.assign(document.createElement('strong'), {textContent: file.name}), ': ');
      if (file.finished) {
        const time = new Date(file.finished.time).toLocaleString();
        item.append(link(file.name, file.finished.bytes, `download the finished form (${file.finished.bytes.length} bytes, ${time})`));
      }
      if (file.current && !(file.finished && sameBytes(file.current, file.finished.bytes))) {
        item.append(file.finished ? '; the form was begun again and not finished: ' : 'not finished: ',
                    link(file.name, file.current, `download the unfinished one (${file.current.length} bytes)`));
      }
      const remove = document.createElement('button');
      remove.type = 'button';
      remove.textContent = 'Delete';
      remove.setAttribute('aria-label', 'Delete ' + file.name);
      remove.disabled = state.phase === 'running';
      remove.addEventListener('click', () => {
        if (state.phase === 'running') return;
        Module.zenobraFiles.remove(file.name).catch((error) => note(`${file.name} could not be deleted: ${error}.`));
      });
      item.append(' ', remove);
      list.append(item);
    }
  }
  function listFiles() {
    if (listing) {
      listAgain = true;
      return listing;
    }
    listing = Module.zenobraFiles.stored().then(showFiles, (error) => note('The stored files cannot be read: ' + error + '.'))
        .then(() => {
          listing = null;
          if (listAgain) {
            listAgain = false;
            return listFiles();
          }
        });
    return listing;
  }
  // Another tab changed the files: this tab's copy follows while it runs nothing.
  function filesChanged() {
    if (state.phase === 'loading') return;
    if (state.phase === 'running') return listFiles();
    Module.zenobraFiles.reload(() => listFiles());
  }
  function note(text) {
    byId('storage').textContent = text;
  }

  function snapshot(frame) {
    const scratch = document.createElement('canvas');
    scratch.width = kWidth;
    scratch.height = kHeight;
    putPicture(scratch.getContext('2d', {alpha: false}));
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
    keyboardIdle(keys, frame) {
      state.idle = {typed: keys, frame: frame};
      if (keys === readAfter) return;
      readAfter = keys;
      readOut(readScreen());
    },
    stdout(bytes) { state.output += String.fromCharCode.apply(null, bytes); },
    problem(text) { state.problem = text; },
    filesChanged: filesChanged,
  };

  // DOS's error numbers as the program reports them ("Runtime error N").
  const kDosErrors = {
    2: 'file not found', 3: 'path not found', 4: 'too many open files', 5: 'access denied',
    6: 'invalid handle', 101: 'the disk is full (here: the browser would store no more for this page)',
  };
  let tookOver = false;
  function endWords(code) {
    const line = (state.problem || state.output).trim();
    const error = /Runtime error (\d+)/.exec(state.output);
    if (tookOver) return `Another tab took the program over, so it was stopped here (exit code ${code}).`;
    if (code === 0) return 'The program finished (exit code 0). The applications it wrote are under Applications below.';
    if (code === 255) return 'The program was stopped with Ctrl-Break (exit code 255).';
    if (error) {
      const meaning = kDosErrors[Number(error[1])] || 'a DOS error';
      return `The program stopped: a file could not be written, DOS error ${error[1]}: ${meaning}. ` +
             `It said "${line}" (exit code ${code}).`;
    }
    return `The program ended with exit code ${code}.` + (line ? ' ' + line : '');
  }

  let releaseLock = null;
  function ended(code) {
    state.exitCode = code;
    if (params.get('trace') === '1') {
      const text = Module.zenobraFiles.readText('/tmp/trace.txt');
      state.trace = text === null ? null : text.split('\n').filter((line) => line !== '');
    }
    draw();
    byId('ending-text').textContent = endWords(code);
    ending.hidden = false;
    for (const button of breakButtons) button.disabled = true;
    state.phase = 'ended';
    readOut('');
    if (releaseLock) releaseLock();
    releaseLock = null;
    listFiles();
  }

  function run(heldCode) {
    startWith = null;
    start.hidden = true;
    ending.hidden = true;
    Object.assign(state, {phase: 'running', exitCode: null, output: '', problem: null, idle: null, screenText: ''});
    readAfter = -1;
    tookOver = false;
    for (const button of breakButtons) button.disabled = false;
    clearTyping();
    screen.focus({preventScroll: true});
    Module.zenobraFiles.runStarts();
    listFiles();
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

  // One tab runs the program at a time: the others say so and offer to take
  // it over (the tab that had it stops its program with Ctrl-Break).
  function runHere(heldCode, options) {
    if (!navigator.locks) return Module.zenobraFiles.reload(() => run(heldCode));
    navigator.locks.request(kLock, options, (lock) => {
      if (!lock) {
        waitForStart();
        busy.hidden = false;
        return null;
      }
      busy.hidden = true;
      return new Promise((resolve) => {
        releaseLock = resolve;
        Module.zenobraFiles.reload(() => run(heldCode));
      });
    }).catch(() => {
      tookOver = true;
      releaseLock = null;
      ctrlBreak();
    });
  }
  function waitForStart() {
    start.hidden = false;
    state.phase = 'ready';
    startWith = (code) => runHere(code, {ifAvailable: true});
    if (navigator.locks) {
      navigator.locks.query().then((locks) => { busy.hidden = !locks.held.some((lock) => lock.name === kLock); });
    }
  }
  byId('start-button').addEventListener('click', () => { if (startWith) startWith(''); });
  start.addEventListener('click', (event) => {
    if (startWith && !event.target.closest('#busy, button')) startWith('');
  });
  byId('take-over').addEventListener('click', () => runHere('', {steal: true}));
  byId('again').addEventListener('click', () => runHere('', {ifAvailable: true}));

  function keepStorage() {
    if (!navigator.storage || !navigator.storage.persist) return;
    navigator.storage.persisted().then((kept) => kept || navigator.storage.persist()).then((kept) => {
      note(kept ? 'This browser keeps these files until they are deleted here.'
                : 'This browser may clear these files when it runs short of room: download the ones to keep.');
    });
  }

  function ready() {
    listFiles();
    if (keyTest) {
      Module._zenobra_key_test();
      start.hidden = true;
      state.resetKeys = () => Module._zenobra_key_test();
      state.keyWords = () => {
        const words = [];
        for (let word; (word = Module._zenobra_key_test_word()) >= 0;) words.push(word);
        return {words: words, port: Module._zenobra_key_test_port()};
      };
      state.phase = 'ready';
      return;
    }
    if (virtualClock) {
      state.phase = 'ready';
      return run('');
    }
    // The key or click that starts the program is the one that started it
    // on the PC: still down while the title waits for its release.
    waitForStart();
  }

  window.Module = {
    canvas: canvas,
    zenobraPage: page,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    // The .wasm's name carries its content's hash: the page names it once.
    locateFile: (name, prefix) =>
      (name.endsWith('.wasm') ? document.querySelector('link[rel=preload][as=fetch]').href : prefix + name),
    onRuntimeInitialized() {
      Module._zenobra_show_start();
      Module.zenobraFiles.mount((error) => {
        if (error) {
          state.storageError = String(error);
          note('This browser keeps no files for this page (' + state.storageError + '): a form cannot be written.');
        } else {
          keepStorage();
        }
        ready();
      });
    },
  };

  fit();
  if ('serviceWorker' in navigator && !keyTest) {
    window.addEventListener('load', () => navigator.serviceWorker.register('service-worker.js').catch(() => {}));
  }
})();
