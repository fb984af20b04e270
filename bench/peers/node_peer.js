// Times one npm peer's parse of a file in process, for bench/compare. The file
// is read into a string first; only the parse call is timed. Prints key=value
// pairs like vokra_run: items is the peer's entry count, rss_kb the process's
// peak resident set (VmHWM) at the end.
//
//   node node_peer.js PEER FILE [--runs N] [--min-time SECONDS]
//
// The peers are used through the calls their READMEs show; the packages are
// installed outside the source tree and found through NODE_PATH.
'use strict';
const fs = require('fs');

const peers = {
  'iptv-playlist-parser': () => {
    const parser = require('iptv-playlist-parser');
    return (text) => parser.parse(text).items.length;
  },
  '@iptv/playlist': () => {
    const { parseM3U } = require('@iptv/playlist');
    return (text) => parseM3U(text).channels.length;
  },
  'm3u-parser-generator': () => {
    const { M3uParser } = require('m3u-parser-generator');
    return (text) => new M3uParser().parse(text).medias.length;
  },
};

function peakRssKb() {
  const m = /^VmHWM:\s+(\d+)/m.exec(fs.readFileSync('/proc/self/status', 'utf8'));
  return m ? Number(m[1]) : -1;
}

function main(argv) {
  const [name, file, ...rest] = argv;
  if (!peers[name] || !file) {
    console.error('usage: node node_peer.js PEER FILE [--runs N] [--min-time S]; peers: ' +
                  Object.keys(peers).join(', '));
    return 2;
  }
  let runs = 1;
  let minTime = 0.05;
  for (let i = 0; i < rest.length; i += 2) {
    if (rest[i] === '--runs') runs = Math.max(1, Number(rest[i + 1]));
    else if (rest[i] === '--min-time') minTime = Number(rest[i + 1]);
    else return 2;
  }
  const parse = peers[name]();
  const text = fs.readFileSync(file, 'utf8');
  const bytes = fs.statSync(file).size;
  const now = () => Number(process.hrtime.bigint()) / 1e9;

  let items = 0;
  const t0 = now();
  items = parse(text);
  const first = now() - t0;
  // Each sample parses until minTime has passed by the clock, as vokra_run does.
  let reps = 1;
  let samples = [first];
  if (runs > 1 || first < minTime) {
    samples = [];
    reps = Infinity;
    for (let r = 0; r < runs; ++r) {
      const s0 = now();
      let k = 0;
      let elapsed;
      do {
        items = parse(text);
        ++k;
      } while ((elapsed = now() - s0) < minTime);
      samples.push(elapsed / k);
      reps = Math.min(reps, k);
    }
  }
  samples.sort((a, b) => a - b);
  const m = samples.length;
  const median = m % 2 ? samples[(m - 1) / 2] : (samples[m / 2 - 1] + samples[m / 2]) / 2;
  console.log(`bytes=${bytes} items=${items} median_s=${median.toFixed(9)} min_s=${samples[0].toFixed(9)} ` +
              `reps=${reps} runs=${runs} rss_kb=${peakRssKb()}`);
  return 0;
}

process.exitCode = main(process.argv.slice(2));
