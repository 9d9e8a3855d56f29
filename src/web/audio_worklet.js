// The card's sound in the page's audio thread: 16-bit stereo frames at the
// context's rate arrive from the show at every retrace and are played from a
// queue. The show learns how much is queued from the counts sent back.
//
// The counts go back every 16 quanta (46 ms at 44.1 kHz) with the context's
// frame they were taken at: the page reckons what has been played since by
// the context's clock, so that few messages wake its thread.
//
// Every run of the show is numbered ({run: n} opens it, 'close' ends it) and
// counted from zero: what a run leaves queued at its end is thrown away with
// it, and the counts sent back name their run, so that a late count of one run
// can never be taken for the next one's.
class HorizonCard extends AudioWorkletProcessor {
  constructor() {
    super();
    this.run = 0;
    this.open = false;
    this.reset();
    this.calls = 0;
    this.port.onmessage = (e) => {
      if (e.data === 'close') {
        this.open = false;
        this.chunks = [];
        this.offset = 0;
        this.report();
      } else if (e.data.run !== undefined) {
        this.run = e.data.run;
        this.open = true;
        this.reset();
      } else if (this.open) {
        this.chunks.push(e.data);
      }
    };
  }

  reset() {
    this.chunks = [];  // Int16Array, interleaved left/right
    this.offset = 0;   // frames of chunks[0] already played
    this.played = 0;
    this.underruns = 0;  // times the queue ran dry while the show was playing (a dry spell counts once)
    this.dry = true;
    this.nonZero = 0;    // frames played that were not silent
    this.level = 0;      // the sum of |left| + |right| over the frames played, in full scales
  }

  // `at`: the context's frame that follows the counts; `flowing`: the queue had
  // frames left then, so the playing goes on after it.
  report(at = currentFrame) {
    this.port.postMessage({ run: this.run, played: this.played, underruns: this.underruns, nonZero: this.nonZero,
                            level: this.level, at, flowing: this.open && this.chunks.length > 0 });
  }

  process(inputs, outputs) {
    const left = outputs[0][0], right = outputs[0][1] || outputs[0][0];
    let i = 0, level = 0;
    while (i < left.length && this.chunks.length) {
      const c = this.chunks[0];
      const frames = c.length / 2;
      for (; i < left.length && this.offset < frames; ++i, ++this.offset) {
        const l = c[2 * this.offset], r = c[2 * this.offset + 1];
        left[i] = l / 32768;
        right[i] = r / 32768;
        if (l !== 0 || r !== 0) ++this.nonZero;
        level += Math.abs(l) + Math.abs(r);
        ++this.played;
      }
      if (this.offset === frames) {
        this.chunks.shift();
        this.offset = 0;
      }
    }
    this.level += level / 32768;
    if (i < left.length) {
      if (this.open && !this.dry) ++this.underruns;
      this.dry = true;
      left.fill(0, i);
      right.fill(0, i);
    } else {
      this.dry = false;
    }
    if (this.open && ++this.calls % 16 === 0) this.report(currentFrame + left.length);
    return true;
  }
}

registerProcessor('horizon-card', HorizonCard);
