// The card's sound in the page's audio thread: 16-bit stereo frames at the
// context's rate arrive from the show at every retrace and are played from a
// queue. The show learns how much is queued from the counts sent back.
class HorizonCard extends AudioWorkletProcessor {
  constructor() {
    super();
    this.chunks = [];  // Int16Array, interleaved left/right
    this.offset = 0;   // frames of chunks[0] already played
    this.received = 0;
    this.played = 0;
    this.underruns = 0;  // quanta that found the queue empty while the show was playing
    this.nonZero = 0;    // frames played that were not silent
    this.open = true;
    this.calls = 0;
    this.port.onmessage = (e) => {
      if (e.data === 'close') {
        this.open = false;
        this.chunks = [];
        this.offset = 0;
      } else {
        this.open = true;
        this.chunks.push(e.data);
        this.received += e.data.length / 2;
      }
    };
  }

  process(inputs, outputs) {
    const left = outputs[0][0], right = outputs[0][1] || outputs[0][0];
    let i = 0;
    while (i < left.length && this.chunks.length) {
      const c = this.chunks[0];
      const frames = c.length / 2;
      for (; i < left.length && this.offset < frames; ++i, ++this.offset) {
        const l = c[2 * this.offset], r = c[2 * this.offset + 1];
        left[i] = l / 32768;
        right[i] = r / 32768;
        if (l !== 0 || r !== 0) ++this.nonZero;
        ++this.played;
      }
      if (this.offset === frames) {
        this.chunks.shift();
        this.offset = 0;
      }
    }
    if (i < left.length) {
      if (this.open && this.played > 0) ++this.underruns;
      left.fill(0, i);
      right.fill(0, i);
    }
    if (++this.calls % 4 === 0)
      this.port.postMessage({ played: this.played, underruns: this.underruns, nonZero: this.nonZero });
    return true;
  }
}

registerProcessor('horizon-card', HorizonCard);
