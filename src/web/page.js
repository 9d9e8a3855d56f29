// Quartz Horizon's page: loads the show (horizon.js/.wasm) and its data, and
// gives it a monitor (the canvas), a sound card output (an AudioWorklet), a
// keyboard and a text screen. window.horizon tells how the show is doing.
'use strict';

const $ = (id) => document.getElementById(id);
const canvas = $('screen'), startButton = $('start');
const draw = canvas.getContext('2d', { alpha: false });

// What the page knows of the show, for the visitor and for tests.
const horizon = window.horizon = {
  state: 'loading',    // loading, ready, running, ended, failed
  exitCode: null,
  runs: 0,
  song: 'demo',        // or the name of the visitor's XM file
  logFrames: new URLSearchParams(location.search).has('log-frames'),
  log: [],             // with logFrames: one entry per presented frame of the run, as horizon --log-frames writes them
  shown: 0,            // the frame (log number) the canvas shows
  shownAt: 0,
  firstPictureMs: null,  // from navigation to the first picture on the canvas
  startedAt: null, endedAt: null, escapeAt: null,
  animationFrames: 0,  // display refreshes while pictures were shown
  missedFrames: 0,     // of those, refreshes that got no new picture
  retraces: 0,         // the machine's retraces in this run
  wasmMs: 0,           // time spent running the machine in this run (between its waits), drawing included
  drawMs: 0,           // of that, time spent putting pictures on the canvas
  pictures: 0,         // pictures put on the canvas in this run
  // The sound of this run (counted from zero at every Start): frames posted
  // and played, quanta that found the queue empty, frames not silent, and the
  // sum of |left| + |right| over the frames played (full scale 1). sound: this
  // run has it; why not, if not.
  audio: { state: 'none', rate: 0, sound: false, why: '', posted: 0, posts: 0, played: 0, nonZero: 0, underruns: 0,
           level: 0 },
  songMessage: '',
  status: '',
};

let pictureWanted = true; // a display refresh has come since the last picture
let image = null;         // the ImageData of the last picture
let showing = false;      // a graphics mode is on the canvas in this run
let audioCtx = null, audioNode = null, audioOpening = null;
let outbox = [];  // messages for the worklet while it is still loading (the show bounds them to 100 ms of sound)
let audioRun = 0;  // the worklet's number for this run's sound
// The worklet's last counts were taken at the context's frame `at`, its queue
// `flowing` then (not run dry).
let reported = { at: 0, flowing: false };
// The card's sound of the retraces run in one task of the browser, posted to
// the worklet in one message when the task ends. (Held any longer, across
// tasks, firefox's worklet was seen to run dry.)
let held16 = new Int16Array(2 * 4096), heldFrames = 0;
const kSoundWaitMs = 600;  // ms: the most Start waits for the browser's sound
const kLargestSong = 64 << 20;  // bytes: far beyond any module the card can hold, even fitted

// The show's wait that returns to the browser: it ends at the animation frame
// nearest its end (at most half a refresh early), or kNoRefreshMs after its
// end if no frame comes (the tab hidden meanwhile, a browser not painting).
let refreshWait = null;  // { until, wakeUp, timer }
let refreshMs = 1000 / 60, lastFrameAt = null;  // the display's refresh, as the animation frames come
function endRefreshWait() {
  const w = refreshWait;
  if (!w) return;
  refreshWait = null;
  clearTimeout(w.timer);
  w.wakeUp();
}

// --- the show's side (called from horizon.wasm) ---
const page = {
  pictureWanted: () => pictureWanted,
  waitRefresh(ms, wakeUp) {
    refreshWait = { until: performance.now() + ms, wakeUp, timer: setTimeout(endRefreshWait, ms + refreshMs + 1) };
  },
  showPicture(memory, at, width, height, frame) {  // the monitor's picture, RGBA in the wasm's memory
    const began = performance.now();
    // One ImageData over the picture's place for as long as it stays there.
    if (!image || image.data.buffer !== memory || image.data.byteOffset !== at || image.width !== width ||
        image.height !== height)
      image = new ImageData(new Uint8ClampedArray(memory, at, width * height * 4), width, height);
    if (canvas.width !== image.width || canvas.height !== image.height) {
      canvas.width = image.width;
      canvas.height = image.height;
    }
    draw.putImageData(image, 0, 0);
    pictureWanted = false;
    showing = true;
    horizon.shown = frame;
    horizon.shownAt = performance.now();
    ++horizon.pictures;
    if (horizon.firstPictureMs === null) horizon.firstPictureMs = performance.now();
    horizon.drawMs += performance.now() - began;
  },
  presented(record) {
    horizon.log.push(record);
  },
  machineTime(retraces, busyMs) {
    horizon.retraces = retraces;
    horizon.wasmMs = busyMs;
  },
  textScreen(text) {
    $('text-screen').textContent = text.replace(/\n+$/, '');
  },
  audioRate: () => (horizon.audio.sound ? audioCtx.sampleRate : 0),
  audioPut(samples) {  // out of the wasm heap into the page's own
    const a = horizon.audio, frames = samples.length / 2;
    if (2 * (heldFrames + frames) > held16.length) {
      const more = new Int16Array(2 * (heldFrames + frames) + 8192);
      more.set(held16.subarray(0, 2 * heldFrames));
      held16 = more;
    }
    if (!heldFrames) queueMicrotask(postHeld);  // after the show's turn, when it waits
    held16.set(samples, 2 * heldFrames);
    heldFrames += frames;
    a.posted += frames;
  },
  // Both counts are this run's: the worklet counts from the run's opening.
  audioQueued: () => Math.max(0, horizon.audio.posted - playedNow()),
  audioClose() {
    heldFrames = 0;
    toWorklet('close');
  },
};

// Frames of this run played by now: the worklet's count, and what its queue
// has played since by the context's clock (never more than it was given).
function playedNow() {
  const a = horizon.audio;
  if (!reported.flowing || !audioCtx) return a.played;
  const since = Math.round(audioCtx.currentTime * audioCtx.sampleRate) - reported.at;
  return Math.min(a.posted - heldFrames, a.played + Math.max(0, since));
}

function postHeld() {
  if (!heldFrames) return;
  const copy = held16.slice(0, 2 * heldFrames);  // handed over whole
  heldFrames = 0;
  ++horizon.audio.posts;
  toWorklet(copy, [copy.buffer]);
}

function hostLine(text) {
  const lines = $('host-lines');
  lines.hidden = false;
  lines.textContent += (lines.textContent ? '\n' : '') + text;
}

var Module = {
  horizonPage: page,
  canvas,
  print: () => {},  // the console's lines reach the page as the text screen
  printErr: (text) => {
    hostLine(text);
    console.warn(text);
  },
  onAbort: (what) => fail('The show stopped: ' + what),
  onRuntimeInitialized: () => loadData(),
};

function fail(message) {
  horizon.state = 'failed';
  hostLine(message);
  startButton.disabled = true;
  startButton.textContent = 'Failed';
  status('The show cannot run on this page: ' + message, true);
}

// The line under the controls: what the page is doing, in a word or two.
function status(text, refused = false) {
  const line = $('status');
  line.textContent = text;
  line.classList.toggle('refused', refused);
  horizon.status = text;
}

// --- data: the demo's files, and the visitor's song ---
let ball = null;

async function loadData() {
  try {
    const [mxm, raw] = await Promise.all(['data/module.mxm', 'data/ball.raw'].map(async (name) => {
      const response = await fetch(name);
      if (!response.ok) throw new Error(`cannot load ${name} (${response.status})`);
      return new Uint8Array(await response.arrayBuffer());
    }));
    ball = raw;
    Module.FS.mkdir('/data');
    Module.FS.mkdir('/song');
    Module.FS.writeFile('/data/module.mxm', mxm);
    Module.FS.writeFile('/data/ball.raw', ball);
    Module.FS.writeFile('/song/ball.raw', ball);  // the light mask stays the demo's
  } catch (e) {
    fail('The data files could not be loaded: ' + e.message);
    return;
  }
  horizon.state = 'ready';
  startButton.disabled = false;
  startButton.textContent = 'Start';
  status('Ready. Start plays the show with its sound; Escape ends it.');
  // The sound's context and worklet ahead of Start (suspended until its click):
  // some browsers take most of a second to open their sound device.
  openAudio().catch(() => {});
}

function setSong(name) {
  horizon.song = name;
  $('song-name').textContent = name === 'demo' ? "Song: the demo's own" : 'Song: ' + name;
  $('demo-song').hidden = name === 'demo';
}

function songMessage(text, refused) {
  const box = $('song-message');
  box.hidden = false;
  box.classList.toggle('refused', refused);
  box.textContent = text.replace(/\n+$/, '');
  horizon.songMessage = box.textContent;
}

let fitting = null;  // the file refused for the card's memory alone, for "Fit it to the card"

// Converts the visitor's file into the next run's song. Any moment will do,
// during a run too: the converter never waits, so it runs between the show's
// waits (called straight, not through ccall, which would take the show's
// pending wait for its own). Every file gets a message.
async function takeSong(file, fit = false) {
  if (!file) return;
  $('fit-song').hidden = true;
  fitting = null;
  const refuse = (why) => {
    songMessage(`${file.name}: refused: ${why}`, true);
    status(`${file.name} was refused; the song stays ${horizon.song === 'demo' ? "the demo's" : horizon.song}.`, true);
  };
  if (!Module._web_convert_xm || !Module.FS) {
    refuse('the page has not loaded its converter yet; choose the file again in a moment');
    return;
  }
  if (file.size > kLargestSong) {
    refuse(`${(file.size / (1 << 20)).toFixed(0)} MB, far more than any module for the card ` +
           `(${kLargestSong >> 20} MB at most)`);
    return;
  }
  let bytes;
  try {
    bytes = new Uint8Array(await file.arrayBuffer());
  } catch (e) {
    refuse(`the file cannot be read (${e.name}${e.message ? ': ' + e.message : ''})`);
    return;
  }
  const data = Module._malloc(Math.max(1, bytes.length));
  if (!data) {
    refuse('the page has no memory for it');
    return;
  }
  Module.HEAPU8.set(bytes, data);
  const result = Module._web_convert_xm(data, bytes.length, fit ? 1 : 0);
  Module._free(data);
  const message = Module.UTF8ToString(Module._web_convert_message());
  if (result !== 0) {
    refuse(message + (result === 2 ? '\n"Fit it to the card" makes the samples fit, as --fit does.' : ''));
    if (result === 2) {
      fitting = file;
      $('fit-song').hidden = false;
    }
    return;
  }
  songMessage(`${file.name}: ${message}`, false);
  setSong(file.name);
  status(`${file.name} is the song of the next Start` + (horizon.state === 'running' ? '; this show goes on with its own.'
                                                                                    : '.'));
}

$('choose-song').addEventListener('click', () => $('song-file').click());
$('song-file').addEventListener('change', (e) => {
  const file = e.target.files[0];
  e.target.value = '';
  takeSong(file);
});
$('fit-song').addEventListener('click', () => takeSong(fitting, true));
$('demo-song').addEventListener('click', () => {
  setSong('demo');
  $('song-message').hidden = true;
  $('fit-song').hidden = true;
  status("The demo's own song is the song of the next Start.");
});
document.addEventListener('dragover', (e) => {
  e.preventDefault();
  document.body.classList.add('dragging');
});
document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
document.addEventListener('drop', (e) => {
  e.preventDefault();
  document.body.classList.remove('dragging');
  if (e.dataTransfer.files.length) takeSong(e.dataTransfer.files[0]);
});

// --- sound ---
// The context and its worklet, made once when the page is ready and kept for
// every run of the page (browsers start its sound at Start's click).
function toWorklet(message, transfer = []) {
  if (audioNode) audioNode.port.postMessage(message, transfer);
  else outbox.push(message);
}

function openAudio() {
  if (!audioOpening) {
    audioOpening = (async () => {
      audioCtx = new AudioContext({ latencyHint: 'interactive' });
      audioCtx.onstatechange = () => (horizon.audio.state = audioCtx.state);
      await audioCtx.audioWorklet.addModule('audio_worklet.js');
      const node = new AudioWorkletNode(audioCtx, 'horizon-card', { outputChannelCount: [2] });
      node.connect(audioCtx.destination);
      for (const message of outbox) node.port.postMessage(message);
      outbox = [];
      audioNode = node;
      audioNode.port.onmessage = (e) => {
        if (e.data.run !== audioRun) return;  // a count of an earlier run, sent before it closed
        const a = horizon.audio;
        a.played = e.data.played;
        a.underruns = e.data.underruns;
        a.nonZero = e.data.nonZero;
        a.level = e.data.level;
        reported = { at: e.data.at, flowing: e.data.flowing };
      };
    })();
    audioOpening.catch(() => {
      if (audioCtx) audioCtx.close().catch(() => {});
      audioCtx = audioNode = audioOpening = null;  // the next Start tries again
      outbox = [];
    });
  }
  return audioOpening;
}

// Sound for a run, or why not. A browser may never start its sound (no output
// device: resume() does not settle), or take most of a second to; the show
// does not wait for it. The card's sound is queued from the start all the same
// (the queue keeps its last 100 ms) and is heard once the browser's sound runs.
const wait = (ms, value) => new Promise((done) => setTimeout(done, ms, value));
async function startSound() {
  const a = horizon.audio;
  Object.assign(a, { sound: false, why: '', posted: 0, posts: 0, played: 0, nonZero: 0, underruns: 0, level: 0 });
  reported = { at: 0, flowing: false };
  heldFrames = 0;
  let why = '';
  const opened = openAudio();
  if (audioCtx) {  // the context is made at once, its worklet may come later: the sound is held for it
    a.sound = true;
    const run = ++audioRun;
    toWorklet({ run });
    const running = opened.then(() => audioCtx.resume()).then(() => audioCtx.state === 'running');
    let on = false;
    try {
      on = await Promise.race([running, wait(kSoundWaitMs, false)]);
    } catch (e) {
      why = e.message || e.name || String(e);
    }
    if (!on && !why) {
      why = 'the browser did not start its sound';
      running.then((late) => {  // late, but there
        if (!late || run !== audioRun || horizon.state !== 'running') return;
        a.why = '';
        status('The show runs. Escape ends it.');
      }, () => {});
    }
  } else {
    why = await opened.then(() => 'the browser has no sound', (e) => e.message || e.name || String(e));
  }
  a.why = why;
  a.state = audioCtx ? audioCtx.state : 'none';
  a.rate = audioCtx ? audioCtx.sampleRate : 0;
}

// A hidden tab holds the show (it waits in its retrace) and its sound.
document.addEventListener('visibilitychange', () => {
  if (!audioCtx || !horizon.audio.sound || horizon.state !== 'running') return;
  if (document.hidden) audioCtx.suspend();
  else audioCtx.resume();
});

// --- the show ---
async function start() {
  if (horizon.state !== 'ready' && horizon.state !== 'ended') return;
  horizon.state = 'running';
  startButton.disabled = true;
  startButton.textContent = 'Running… (Escape ends)';
  status('Starting…');
  // The run's figures from zero at once, not after the wait for the sound.
  horizon.log = [];
  horizon.shown = 0;
  horizon.exitCode = null;
  horizon.startedAt = horizon.endedAt = horizon.escapeAt = null;
  horizon.animationFrames = horizon.missedFrames = horizon.pictures = horizon.retraces = horizon.wasmMs = horizon.drawMs = 0;
  ++horizon.runs;
  held.clear();
  showing = false;
  $('stage-hint').hidden = true;
  await startSound();
  horizon.startedAt = performance.now();
  $('host-lines').hidden = true;
  $('host-lines').textContent = '';
  // As the desktop program says it (the show's own line when it finds no device at all).
  if (horizon.audio.sound && horizon.audio.why) hostLine(`horizon: no sound device: ${horizon.audio.why}; the music stays silent`);
  status(!horizon.audio.why ? 'The show runs. Escape ends it.'
                            : `The show runs without sound (${horizon.audio.why}). Escape ends it.`,
         !!horizon.audio.why);
  canvas.focus();
  // The frame log only when the address asks for it (index.html?log-frames, as
  // the tests do): its CRC-32 of every frame is no use to a visitor.
  const code = await Module.ccall('web_run', 'number', ['string', 'number'],
                                  [horizon.song === 'demo' ? '/data' : '/song', horizon.logFrames ? 1 : 0],
                                  { async: true });
  horizon.exitCode = code;
  horizon.endedAt = performance.now();
  horizon.state = 'ended';
  showing = false;
  // The end of the show leaves full screen, where the controls are not.
  if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
  startButton.disabled = false;
  startButton.textContent = 'Play again';
  startButton.focus();
  status(code === 0 ? 'The show has ended. Play again, or choose another song.'
                    : `The show stopped with exit code ${code} (its lines are below). Play again, or choose another song.`,
         code !== 0);
}
startButton.addEventListener('click', start);

function animationFrame(at) {
  if (lastFrameAt !== null && at > lastFrameAt) refreshMs = Math.min(50, Math.max(4, 0.9 * refreshMs + 0.1 * (at - lastFrameAt)));
  lastFrameAt = at;
  if (horizon.state === 'running' && showing && !document.hidden) {
    ++horizon.animationFrames;
    if (pictureWanted) ++horizon.missedFrames;  // no picture since the last refresh
  }
  pictureWanted = true;
  requestAnimationFrame(animationFrame);
  if (refreshWait && performance.now() >= refreshWait.until - refreshMs / 2) endRefreshWait();
}
requestAnimationFrame(animationFrame);

// --- full screen ---
function toggleFullScreen() {
  if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
  else $('stage').requestFullscreen().catch((e) => hostLine('No full screen: ' + e.message));
}
$('fullscreen').addEventListener('click', toggleFullScreen);

// --- keyboard: set-1 make codes, as the PC's keyboard sends them ---
// Keys of the enhanced keyboard send their XT twins (the arrows are the
// keypad's 8, 4, 6, 2), as the program reads single bytes.
const scanCodes = {
  Escape: 0x01, Digit1: 0x02, Digit2: 0x03, Digit3: 0x04, Digit4: 0x05, Digit5: 0x06, Digit6: 0x07, Digit7: 0x08,
  Digit8: 0x09, Digit9: 0x0A, Digit0: 0x0B, Minus: 0x0C, Equal: 0x0D, Backspace: 0x0E, Tab: 0x0F,
  KeyQ: 0x10, KeyW: 0x11, KeyE: 0x12, KeyR: 0x13, KeyT: 0x14, KeyY: 0x15, KeyU: 0x16, KeyI: 0x17, KeyO: 0x18,
  KeyP: 0x19, BracketLeft: 0x1A, BracketRight: 0x1B, Enter: 0x1C, ControlLeft: 0x1D, KeyA: 0x1E, KeyS: 0x1F,
  KeyD: 0x20, KeyF: 0x21, KeyG: 0x22, KeyH: 0x23, KeyJ: 0x24, KeyK: 0x25, KeyL: 0x26, Semicolon: 0x27,
  Quote: 0x28, Backquote: 0x29, ShiftLeft: 0x2A, Backslash: 0x2B, KeyZ: 0x2C, KeyX: 0x2D, KeyC: 0x2E, KeyV: 0x2F,
  KeyB: 0x30, KeyN: 0x31, KeyM: 0x32, Comma: 0x33, Period: 0x34, Slash: 0x35, ShiftRight: 0x36,
  NumpadMultiply: 0x37, AltLeft: 0x38, Space: 0x39, CapsLock: 0x3A, F1: 0x3B, F2: 0x3C, F3: 0x3D, F4: 0x3E,
  F5: 0x3F, F6: 0x40, F7: 0x41, F8: 0x42, F9: 0x43, F10: 0x44, NumLock: 0x45, ScrollLock: 0x46, Numpad7: 0x47,
  Numpad8: 0x48, Numpad9: 0x49, NumpadSubtract: 0x4A, Numpad4: 0x4B, Numpad5: 0x4C, Numpad6: 0x4D,
  NumpadAdd: 0x4E, Numpad1: 0x4F, Numpad2: 0x50, Numpad3: 0x51, Numpad0: 0x52, NumpadDecimal: 0x53, F12: 0x58,
  NumpadEnter: 0x1C, ControlRight: 0x1D, NumpadDivide: 0x35, AltRight: 0x38, Home: 0x47, ArrowUp: 0x48,
  PageUp: 0x49, ArrowLeft: 0x4B, ArrowRight: 0x4D, End: 0x4F, ArrowDown: 0x50, PageDown: 0x51, Insert: 0x52,
  Delete: 0x53,
};

const held = new Set();  // KeyboardEvent.code of the keys the show has been told are down

function key(e, down) {
  // Full screen, as in the desktop window: F11, or Alt with either Enter.
  if (e.code === 'F11' || (e.altKey && (e.code === 'Enter' || e.code === 'NumpadEnter'))) {
    e.preventDefault();
    if (down && !e.repeat) toggleFullScreen();
    return;
  }
  if (horizon.state !== 'running') return;
  const scan = scanCodes[e.code];
  if (!scan) return;
  e.preventDefault();  // the show has the keyboard: no scrolling, no browser keys
  // The PC's keyboard makes its own repeats: a key already down is not sent
  // again. Held keys are the page's own count, not the event's repeat flag, so
  // that a press whose first event went elsewhere (before the run) still counts.
  if (down === held.has(e.code)) return;
  if (down) held.add(e.code);
  else held.delete(e.code);
  if (down && scan === 0x01) horizon.escapeAt = performance.now();
  Module._web_key(scan, down ? 1 : 0);
}
document.addEventListener('keydown', (e) => key(e, true));
document.addEventListener('keyup', (e) => key(e, false));
