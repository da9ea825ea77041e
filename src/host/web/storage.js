// The program's files in the browser: an IndexedDB file system (IDBFS)
// mounted at /apps, the program's current directory. Every creation, write
// and deletion is kept in IndexedDB before the call returns to the program, so
// that a reload finds what was written; a write the browser's storage
// refuses (its quota is full) is taken back and fails as a full disk does,
// which the program reports as DOS error 101.
//
// Beside them the page keeps each file as it was when the program closed it
// (it closes a file when its form is finished), in a database of its own:
// the version to download, even after the same form, begun again, has
// emptied the program's file. Every change is told to the page's other tabs.
Module['zenobraFiles'] = (function () {
  const kDirectory = '/apps';
  const kNoSpace = 51;  // ENOSPC, as the C library numbers it
  const kIoError = 29;  // EIO
  const kFinishedDatabase = 'zenobra-finished';
  let outcome = null;   // what the storage said to the call being resumed
  let runOver = true;   // closes now come from the machine's end, not the program
  const channel = typeof BroadcastChannel === 'function' ? new BroadcastChannel('zenobra-files') : null;
  function changed() {
    if (channel) channel.postMessage('changed');
    Module['zenobraPage'].filesChanged();
  }

  // The database of finished files: name -> {bytes, time}.
  let finishedDatabase = null;
  function finished() {
    if (!finishedDatabase) {
      finishedDatabase = new Promise((resolve, reject) => {
        const request = indexedDB.open(kFinishedDatabase, 1);
        request.onupgradeneeded = () => request.result.createObjectStore('files');
        request.onsuccess = () => resolve(request.result);
        request.onerror = () => reject(request.error);
      });
    }
    return finishedDatabase;
  }
  // `work(store)` in one transaction of `stores` of `db`; its requests'
  // results once it has completed.
  function transact(db, stores, mode, work) {
    return new Promise((resolve, reject) => {
      const transaction = db.transaction(stores, mode);
      const results = work(transaction);
      transaction.oncomplete = () => resolve(results.map((request) => request.result));
      transaction.onabort = transaction.onerror = () => reject(transaction.error);
    });
  }
  function programDatabase() {
    return new Promise((resolve, reject) => {
      IDBFS.getDB(FS.lookupPath(kDirectory).node.mount.mountpoint,
                  (error, db) => error || !db ? reject(error || new Error('IndexedDB cannot be opened')) : resolve(db));
    });
  }
  function keepFinished(name, bytes) {
    finished().then((db) => transact(db, ['files'], 'readwrite',
                                      (t) => [t.objectStore('files').put({bytes: bytes, time: Date.now()}, name)]))
        .then(changed, (error) => Module['zenobraPage'].problem('The finished ' + name + ' could not be kept: ' + error));
  }

  // The program's own calls, not the file system's loading of what
  // IndexedDB kept.
  function fromProgram() {
    return Asyncify.exportCallStack.length > 0;
  }

  function kept(stream) {
    return fromProgram() && stream && stream.path && stream.path.startsWith(kDirectory + '/');
  }

  // Stores the file at `path` as it is now in IndexedDB (its record, as
  // IDBFS keeps it), or removes its record when it is gone; `done(error)`.
  // (IDBFS's own syncfs reports no failure of a transaction.)
  function persist(mount, path, done) {
    IDBFS.getDB(mount.mountpoint, (error, db) => {
      if (error || !db) return done(error || new Error('IndexedDB cannot be opened'));
      let transaction;
      try {
        transaction = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
        const store = transaction.objectStore(IDBFS.DB_STORE_NAME);
        const found = FS.analyzePath(path);
        if (found.exists) {
          const status = FS.stat(path);
          store.put({timestamp: status.mtime, mode: status.mode, contents: FS.readFile(path)}, path);
        } else {
          store.delete(path);
        }
      } catch (e) {
        return done(e);
      }
      transaction.oncomplete = () => done(null);
      transaction.onabort = () => done(transaction.error || new Error('the transaction was aborted'));
    });
  }

  function errno(error) {
    const quota = error && error.name === 'QuotaExceededError';
    return quota ? kNoSpace : kIoError;
  }

  // The call `operation` is done once, then the program sleeps until the
  // storage has taken it (Asyncify); `settle(outcome)` gives the call's
  // result when it resumes, or throws its error.
  function durably(operation, settle) {
    if (Asyncify.state === Asyncify.State.Rewinding) {
      Asyncify.handleSleep(() => {});
      return settle(outcome);
    }
    const result = operation();
    Asyncify.handleSleep((wakeUp) => {
      persist(result.mount, result.path, (error) => {
        outcome = {result: result, error: error};
        wakeUp(1);
      });
    });
    if (Asyncify.state === Asyncify.State.Normal) return settle(outcome);  // the storage answered at once
    return 0;  // unwinding: the call is made again when the storage has answered
  }

  const write = FS.write;
  FS.write = function (stream, buffer, offset, length, position, canOwn) {
    if (!kept(stream)) return write.apply(FS, arguments);
    return durably(() => {
      const node = stream.node;
      const before = {size: node.usedBytes, position: stream.position};
      const written = write.call(FS, stream, buffer, offset, length, position, canOwn);
      return {mount: node.mount, path: stream.path, node: node, stream: stream, before: before, written: written};
    }, (done) => {
      changed();
      if (!done.error) return done.result.written;
      const result = done.result;
      result.node.usedBytes = result.before.size;  // the bytes the storage would not take are not in the file
      result.stream.position = result.before.position;
      throw new FS.ErrnoError(errno(done.error));
    });
  };

  const unlink = FS.unlink;
  FS.unlink = function (path) {
    const absolute = PATH_FS.resolve(path);
    if (!fromProgram() || !absolute.startsWith(kDirectory + '/')) return unlink.apply(FS, arguments);
    return durably(() => {
      const mount = FS.lookupPath(kDirectory).node.mount;
      unlink.call(FS, path);
      return {mount: mount, path: absolute};
    }, (done) => {
      changed();
      if (done.error) throw new FS.ErrnoError(errno(done.error));
    });
  };

  const close = FS.close;

  // A file created or emptied is kept so at once, as a disk's directory is.
  // As on a full disk, a new empty file is still made when the quota is
  // used up: its first write fails instead.
  const kCreateOrTruncate = 64 | 512;  // O_CREAT | O_TRUNC
  const open = FS.open;
  FS.open = function (path, flags) {
    const absolute = typeof path === 'string' ? PATH_FS.resolve(path) : '';
    const numeric = typeof flags === 'string' ? FS.modeStringToFlags(flags) : flags;
    if (!fromProgram() || !absolute.startsWith(kDirectory + '/') || !(numeric & kCreateOrTruncate)) {
      return open.apply(FS, arguments);
    }
    const args = arguments;
    return durably(() => {
      const stream = open.apply(FS, args);
      return {mount: stream.node.mount, path: absolute, stream: stream};
    }, (done) => {
      changed();
      if (!done.error || errno(done.error) === kNoSpace) return done.result.stream;
      close.call(FS, done.result.stream);
      throw new FS.ErrnoError(errno(done.error));
    });
  };

  FS.close = function (stream) {
    const written = kept(stream) && (stream.flags & 3) !== 0;  // opened for writing
    const name = written && !runOver ? PATH.basename(stream.path) : null;
    close.apply(FS, arguments);
    if (name) keepFinished(name, FS.readFile(stream.path));
    if (written) changed();
  };

  if (channel) channel.onmessage = () => Module['zenobraPage'].filesChanged();

  return {
    directory: kDirectory,
    // Mounts the file system and reads back what IndexedDB kept;
    // `done(error)`, the files usable (in memory at least) either way.
    mount: function (done) {
      FS.mkdir(kDirectory);
      FS.mount(IDBFS, {}, kDirectory);
      const mount = FS.lookupPath(kDirectory).node.mount;
      // The database opened first: IDBFS passes on no error of its own opening.
      IDBFS.getDB(mount.mountpoint, (error, db) => {
        if (error || !db) return done(error || new Error('IndexedDB cannot be opened'));
        IDBFS.syncfs(mount, true, done);
      });
    },
    // A run of the program begins, and ends (the machine's end closes what
    // the program left open: that is no finished file).
    runStarts: function () { runOver = false; },
    runOver: function () { runOver = true; },
    // Takes in what other tabs stored since; `done(error)`. Only while no run is on.
    reload: function (done) { IDBFS.syncfs(FS.lookupPath(kDirectory).node.mount, true, done); },
    // What is stored, read from the storage itself: by name, the program's
    // file (null when there is none) and the version finished last ({bytes,
    // time}, or null).
    stored: function () {
      const isApp = (name) => /\.app$/i.test(name);
      return Promise.all([
        programDatabase().then((db) => transact(db, [IDBFS.DB_STORE_NAME], 'readonly', (t) => {
          const store = t.objectStore(IDBFS.DB_STORE_NAME);
          return [store.getAllKeys(), store.getAll()];
        })),
        finished().then((db) => transact(db, ['files'], 'readonly', (t) => {
          const store = t.objectStore('files');
          return [store.getAllKeys(), store.getAll()];
        })),
      ]).then(([[paths, records], [names, versions]]) => {
        const files = new Map();
        const entry = (name) => files.get(name) || files.set(name, {name: name, current: null, finished: null}).get(name);
        paths.forEach((path, i) => {
          const name = PATH.basename(path);
          if (PATH.dirname(path) === kDirectory && isApp(name) && records[i].contents) {
            entry(name).current = new Uint8Array(records[i].contents);
          }
        });
        names.forEach((name, i) => { entry(name).finished = versions[i]; });
        return [...files.values()].sort((a, b) => (a.name < b.name ? -1 : 1));
      });
    },
    // Deletes both versions of `name` from the storage (and from this tab's
    // files). Only while no run is on.
    remove: function (name) {
      const path = kDirectory + '/' + name;
      if (FS.analyzePath(path).exists) FS.unlink(path);
      return Promise.all([
        programDatabase().then((db) => transact(db, [IDBFS.DB_STORE_NAME], 'readwrite',
                                                (t) => [t.objectStore(IDBFS.DB_STORE_NAME).delete(path)])),
        finished().then((db) => transact(db, ['files'], 'readwrite', (t) => [t.objectStore('files').delete(name)])),
      ]).then(changed);
    },
    // The application files there, by name: their bytes as written.
    list: function () {
      return FS.readdir(kDirectory).filter((name) => /\.app$/i.test(name)).sort().map((name) => ({
        name: name,
        bytes: FS.readFile(kDirectory + '/' + name),
      }));
    },
    readText: function (path) {
      try { return FS.readFile(path, {encoding: 'utf8'}); } catch (e) { return null; }
    },
  };
})();
