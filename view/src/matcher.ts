import type { Website } from "./catalogue";

// Approximate substring search over the site names: bit-parallel states, one
// pass per number of errors allowed. A candidate's score is the share of
// errors in the typed text plus its distance from the start of the name.

/** Width of the bit masks: a pattern is searched in pieces of at most this many code units. */
const CHUNK_SIZE = 32;
/** Highest accepted score (inclusive). */
const THRESHOLD = 0.5;
/** Where a match is expected to start. */
const LOCATION = 0;
/** Each code unit between a match and LOCATION costs 1/DISTANCE. */
const DISTANCE = 100;
const FIELD_NORM_WEIGHT = 1;
/** Lowest score a matched chunk reports, so a prefix still ranks behind a whole name. */
const MIN_CHUNK_SCORE = 0.001;
/** Score of a name equal to the text: the lowest there is, but not 0. */
const WHOLE_NAME_SCORE = Number.EPSILON;

export interface Chunk {
  readonly text: string;
  readonly start: number;
  /** Per character of the chunk: bit m-1-k set for each position k it holds. */
  readonly masks: ReadonlyMap<string, number>;
}

export interface ScoredSite {
  readonly site: Website;
  readonly score: number;
}

function makeChunk(text: string, start: number): Chunk {
  const masks = new Map<string, number>();
  const m = text.length;
  for (let k = 0; k < m; k++) {
    const c = text.charAt(k);
    masks.set(c, ((masks.get(c) ?? 0) | (1 << (m - 1 - k))) >>> 0);
  }
  return { text, start, masks };
}

/** Splits an already lower-cased pattern into mask-sized chunks; the last one overlaps its neighbour. */
export function chunkPattern(pattern: string): Chunk[] {
  const length = pattern.length;
  if (length === 0) return [];
  if (length <= CHUNK_SIZE) return [makeChunk(pattern, 0)];
  const chunks: Chunk[] = [];
  const remainder = length % CHUNK_SIZE;
  const fullEnd = length - remainder;
  for (let start = 0; start < fullEnd; start += CHUNK_SIZE) {
    chunks.push(makeChunk(pattern.substring(start, start + CHUNK_SIZE), start));
  }
  if (remainder > 0) {
    const start = length - CHUNK_SIZE;
    chunks.push(makeChunk(pattern.substring(start), start));
  }
  return chunks;
}

function candidateScore(errors: number, chunkLength: number, at: number, expected: number): number {
  const accuracy = errors / chunkLength;
  const proximity = Math.abs(expected - at) / DISTANCE;
  return accuracy + proximity;
}

interface ChunkResult {
  isMatch: boolean;
  score: number;
}

function searchChunk(text: string, chunk: Chunk): ChunkResult {
  const n = text.length;
  const m = chunk.text.length;
  const { masks } = chunk;
  const expected = Math.max(0, Math.min(LOCATION + chunk.start, n));

  let threshold = THRESHOLD;
  let best = -1;

  // Exact occurrences only tighten the threshold, so that the error levels
  // below cannot accept anything worse than a clean hit.
  let at = text.indexOf(chunk.text, expected);
  while (at > -1) {
    threshold = Math.min(candidateScore(0, m, at, expected), threshold);
    at = text.indexOf(chunk.text, at + m);
  }

  let lastScore = 1;
  let bound = m + n;
  const fullMatch = (1 << (m - 1)) >>> 0;
  let previous: Uint32Array = new Uint32Array(0);

  for (let errors = 0; errors < m; errors++) {
    // Bisect for the farthest offset from `expected` at which this many
    // errors could still score within the threshold; the bound only shrinks.
    let low = 0;
    let reach = bound;
    while (low < reach) {
      if (candidateScore(errors, m, expected + reach, expected) <= threshold) low = reach;
      else bound = reach;
      reach = Math.floor((bound - low) / 2 + low);
    }
    bound = reach;

    let start = Math.max(1, expected - reach + 1);
    const finish = Math.min(expected + reach, n) + m;
    const states = new Uint32Array(finish + 2);
    states[finish + 1] = (1 << errors) - 1;

    for (let j = finish; j >= start; j--) {
      const position = j - 1;
      const mask = position < n ? (masks.get(text.charAt(position)) ?? 0) : 0;
      let state = (((states[j + 1]! << 1) | 1) & mask) >>> 0;
      if (errors > 0) {
        const q1 = previous[j + 1] ?? 0;
        const q0 = previous[j] ?? 0;
        state = (state | (((q1 | q0) << 1) | 1) | q1) >>> 0;
      }
      states[j] = state;

      if ((state & fullMatch) !== 0) {
        lastScore = candidateScore(errors, m, position, expected);
        if (lastScore <= threshold) {
          threshold = lastScore;
          best = position;
          if (best <= expected) break;
          // Nothing left of the mirror image of `best` can beat it.
          start = Math.max(1, 2 * expected - best);
        }
      }
    }

    // One more error at the ideal position already scores worse: stop.
    if (candidateScore(errors + 1, m, expected, expected) > threshold) break;
    previous = states;
  }

  return { isMatch: best >= 0, score: Math.max(MIN_CHUNK_SCORE, lastScore) };
}

/** Score of one name against the chunks, or undefined when it does not match. */
function searchName(name: string, pattern: string, chunks: readonly Chunk[]): number | undefined {
  const text = name.toLowerCase();
  if (text === pattern) return 0;
  let total = 0;
  let matched = false;
  for (const chunk of chunks) {
    const result = searchChunk(text, chunk);
    if (result.isMatch) matched = true;
    total += result.score;
  }
  return matched ? total / chunks.length : undefined;
}

function roundHalfUp3(value: number): number {
  return Math.round(value * 1000) / 1000;
}

interface IndexEntry {
  readonly recordIndex: number;
  readonly value: string;
  readonly norm: number;
}

/** Longer, many-word names weigh a match less; every catalogue name is one word (norm 1). */
function buildIndex(records: readonly Website[]): IndexEntry[] {
  const normByWords = new Map<number, number>();
  const entries: IndexEntry[] = [];
  records.forEach((record, recordIndex) => {
    const value = record.name;
    if (typeof value !== "string" || value.trim() === "") return;
    const words = value.split(" ").filter((run) => run.length > 0).length;
    let norm = normByWords.get(words);
    if (norm === undefined) {
      norm = roundHalfUp3(1 / Math.pow(words, 0.5 * FIELD_NORM_WEIGHT));
      normByWords.set(words, norm);
    }
    entries.push({ recordIndex, value, norm });
  });
  return entries;
}

/** Every record whose name matches `input`, with its score, best first; ties keep catalogue order. */
export function scoreSites(websiteData: readonly Website[], input: string): ScoredSite[] {
  const pattern = input.toLowerCase();
  const chunks = chunkPattern(pattern);
  const found: Array<{ recordIndex: number; score: number }> = [];
  for (const entry of buildIndex(websiteData)) {
    const score = searchName(entry.value, pattern, chunks);
    if (score === undefined) continue;
    const weight = 1;
    const value = score === 0 ? WHOLE_NAME_SCORE : score;
    found.push({ recordIndex: entry.recordIndex, score: Math.pow(value, weight * entry.norm) });
  }
  found.sort((a, b) => (a.score === b.score ? a.recordIndex - b.recordIndex : a.score < b.score ? -1 : 1));
  return found.map(({ recordIndex, score }) => ({ site: websiteData[recordIndex]!, score }));
}

/** The records that `input` plausibly names, best first; empty when none comes close. */
export function matchSites(websiteData: readonly Website[], input: string): Website[] {
  return scoreSites(websiteData, input).map((found) => found.site);
}
