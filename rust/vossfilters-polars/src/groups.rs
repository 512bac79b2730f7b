//! The groups of a long table: each row's group code, the groups numbered
//! in the order of their first rows, -1 for a row with a null key, from one
//! key column or several of any type polars groups.

use polars::prelude::*;
use polars_core::runtime::THREAD_POOL;
use pyo3_polars::export::polars_arrow::array::Array;
use pyo3_polars::export::polars_arrow::bitmap::Bitmap;
use rayon::prelude::*;

/// Each row's group and where each group's rows are.
pub struct Codes {
    /// One per row: 0 .. groups - 1, or -1 for a row with a null key.
    pub codes: Vec<i32>,
    /// Whether each group's rows are contiguous (a table sorted by its keys):
    /// then `bounds` are row ranges of the table itself.
    pub in_runs: bool,
    /// Each group's rows: a range of the table where they are in runs, else
    /// a range of [`Codes::order`].
    pub bounds: Vec<(usize, usize)>,
    /// The blocks of rows counted by threads: each block's size (the last
    /// one's at most) and its rows of each group.
    block: usize,
    counts: Vec<Vec<u32>>,
}

/// Where a thread writes what the others do not: the positions of its own
/// rows in [`Codes::order`].
struct Shared(*mut u32);

// SAFETY: a Shared is only written through at positions that no other
// thread writes (see Codes::order), and read only after every thread is done.
unsafe impl Sync for Shared {}

impl Codes {
    /// The groups' sizes and places, counted by polars' threads, each a
    /// block of rows (of at least as many rows as groups, which bounds the
    /// counts' memory by the rows').
    pub(crate) fn new(codes: Vec<i32>, groups: usize) -> Codes {
        let rows = codes.len();
        let blocks = THREAD_POOL.current_num_threads().min(rows / BLOCK.max(groups)).max(1);
        let block = rows.div_ceil(blocks).max(1);
        // Each block's count, first and last row of each group.
        let stats: Vec<(Vec<u32>, Vec<u32>, Vec<u32>)> = THREAD_POOL.install(|| {
            codes
                .par_chunks(block)
                .enumerate()
                .map(|(index, part)| {
                    let (mut count, mut first, mut last) =
                        (vec![0u32; groups], vec![u32::MAX; groups], vec![0u32; groups]);
                    for (offset, &code) in part.iter().enumerate() {
                        if code >= 0 {
                            let (group, row) = (code as usize, (index * block + offset) as u32);
                            count[group] += 1;
                            first[group] = first[group].min(row);
                            last[group] = row;
                        }
                    }
                    (count, first, last)
                })
                .collect()
        });
        let mut total = vec![0usize; groups];
        let mut first = vec![u32::MAX; groups];
        let mut last = vec![0u32; groups];
        for (count, firsts, lasts) in &stats {
            for group in 0..groups {
                total[group] += count[group] as usize;
                first[group] = first[group].min(firsts[group]);
                last[group] = last[group].max(lasts[group]);
            }
        }
        // In runs where each group's rows, and no other, lie from its first
        // to its last.
        let in_runs = (0..groups).all(|g| total[g] == 0 || (last[g] - first[g]) as usize + 1 == total[g]);
        let bounds = if in_runs {
            (0..groups).map(|g| (first[g] as usize, first[g] as usize + total[g])).collect()
        } else {
            let mut at = 0;
            total
                .iter()
                .map(|&count| {
                    at += count;
                    (at - count, at)
                })
                .collect()
        };
        let counts = stats.into_iter().map(|(count, _, _)| count).collect();
        Codes { codes, in_runs, bounds, block, counts }
    }

    /// The rows that have a group, by group, each group's in their order (a
    /// stable counting sort, each thread placing its block's rows), and
    /// where each such row went in that order.
    pub fn order(&self) -> (Vec<u32>, Vec<u32>) {
        let total = self.bounds.last().map_or(0, |&(_, end)| end);
        let mut order = vec![0u32; total];
        let mut position = vec![0u32; self.codes.len()];
        // Block b's rows of group g go to next[b][g] onwards: after group
        // g's rows of the blocks before it.
        let mut next: Vec<Vec<u32>> = Vec::with_capacity(self.counts.len());
        let mut at: Vec<u32> = self.bounds.iter().map(|&(begin, _)| begin as u32).collect();
        for count in &self.counts {
            next.push(at.clone());
            for (at, &count) in at.iter_mut().zip(count) {
                *at += count;
            }
        }
        let shared = Shared(order.as_mut_ptr());
        let shared = &shared;
        THREAD_POOL.install(|| {
            self.codes
                .par_chunks(self.block)
                .zip(position.par_chunks_mut(self.block))
                .zip(next.into_par_iter())
                .enumerate()
                .for_each(|(index, ((codes, position), mut next))| {
                    let first = index * self.block;
                    for (offset, (&code, place)) in codes.iter().zip(position.iter_mut()).enumerate() {
                        if code >= 0 {
                            let at = &mut next[code as usize];
                            // SAFETY: `at` is below `total` (the groups' rows
                            // in all), and it is this block's own place for
                            // this row: the blocks' ranges of each group were
                            // laid one after another above, each as long as
                            // the block's rows of that group, so no other
                            // thread writes it.
                            unsafe { *shared.0.add(*at as usize) = (first + offset) as u32 };
                            *place = *at;
                            *at += 1;
                        }
                    }
                })
        });
        (order, position)
    }
}

/// The group codes of `rows` rows keyed by `keys` (each of `rows` values, or
/// one, which keys every row alike).
pub fn group_codes(keys: &[Series], rows: usize) -> PolarsResult<Codes> {
    polars_ensure!(
        rows <= i32::MAX as usize,
        ComputeError: "vossfilters.polars: by= takes at most {} rows, got {rows}", i32::MAX
    );
    let mut columns = Vec::with_capacity(keys.len());
    for key in keys {
        polars_ensure!(
            key.len() == rows || key.len() == 1,
            ShapeMismatch: "vossfilters.polars: by= key {:?} has {} values for {rows} rows", key.name(), key.len()
        );
        columns.push(if key.len() == rows { key.clone() } else { key.new_from_index(0, rows) });
    }
    // Each key's own codes, then each combination of them numbered in turn;
    // polars' own grouping for keys of other types (lists, structs, ...).
    let mut combined: Option<(Vec<i32>, usize)> = None;
    for key in &columns {
        let Some((codes, groups)) = key_codes(key)? else {
            return hashed_codes(&columns, rows);
        };
        combined = Some(match combined {
            None => (codes, groups),
            Some((before, _)) => {
                let blocks = even_blocks(rows, THREAD_POOL.current_num_threads());
                first_appearance(&blocks, |_, row| {
                    let (a, b) = (before[row], codes[row]);
                    (a >= 0 && b >= 0).then_some(Key::Word(((a as u128) << 32) | b as u128))
                })
            }
        });
    }
    let (codes, groups) = combined.unwrap_or_else(|| (vec![0; rows], usize::from(rows > 0)));
    Ok(Codes::new(codes, groups))
}

/// The fewest rows a thread numbers on its own.
const BLOCK: usize = 1 << 16;

/// A key's value as the hash table holds it: the bits of a number or a
/// short string, or the bytes of a longer one.
#[derive(Clone, Copy, PartialEq, Eq, Hash)]
enum Key<'a> {
    Word(u128),
    Bytes(&'a [u8]),
}

impl<'a> Key<'a> {
    fn of_bytes(bytes: &'a [u8]) -> Key<'a> {
        if bytes.len() <= 15 {
            let mut word = [0u8; 16];
            word[..bytes.len()].copy_from_slice(bytes);
            word[15] = bytes.len() as u8;
            Key::Word(u128::from_le_bytes(word))
        } else {
            Key::Bytes(bytes)
        }
    }
}

/// The codes of one key column and its number of groups, numbered in the
/// order of their first rows, -1 for null; None for a type left to polars.
fn key_codes(key: &Series) -> PolarsResult<Option<(Vec<i32>, usize)>> {
    let rows = key.len();
    let threads = THREAD_POOL.current_num_threads();
    // Many small chunks are made one; a few (a streaming engine's morsels)
    // are read where they are, each a block of rows.
    let key = if key.n_chunks() > 4 * threads { key.rechunk() } else { key.clone() };
    let physical = key.to_physical_repr();
    let dtype = physical.dtype().clone();
    if dtype.is_integer() {
        // A table indexed by value where one thread does it all; hashing,
        // which threads share, on long columns and wide ranges.
        if rows < 2 * BLOCK || threads == 1 {
            if let Some(codes) = small_integer_codes(&physical)? {
                return Ok(Some(codes));
            }
        }
        if dtype != DataType::UInt64 {
            let wide = physical.cast(&DataType::Int64)?;
            let arrays: Vec<_> = wide.i64()?.downcast_iter().collect();
            let blocks = blocks(&arrays, rows, threads);
            // The range of the values, null slots' included (a range as
            // wide or wider), each block's by a thread.
            let range = THREAD_POOL.install(|| {
                blocks
                    .par_iter()
                    .map(|&(chunk, first, count)| {
                        let values = &arrays[chunk].values()[first..first + count];
                        values.iter().fold((i64::MAX, i64::MIN), |(low, high), &v| (low.min(v), high.max(v)))
                    })
                    .reduce(|| (i64::MAX, i64::MIN), |a, b| (a.0.min(b.0), a.1.max(b.1)))
            });
            let (low, high) = range;
            if low <= high {
                // A table of every value in the range for each block, where
                // those tables take no more than a few times the rows.
                let slots = (high as i128 - low as i128 + 1) as u128;
                if slots * blocks.len() as u128 <= 4 * rows as u128 {
                    return Ok(Some(first_appearance_dense(&blocks, slots as usize, |c, i| {
                        arrays[c].get(i).map(|v| (v - low) as usize)
                    })));
                }
            }
        }
        let wide = if dtype == DataType::Int64 { physical.into_owned() } else { physical.cast(&DataType::Int128)? };
        return Ok(Some(match wide.dtype() {
            DataType::Int64 => {
                let arrays: Vec<_> = wide.i64()?.downcast_iter().collect();
                first_appearance(&blocks(&arrays, rows, threads), |c, i| arrays[c].get(i).map(|v| Key::Word(v as u128)))
            }
            _ => {
                let arrays: Vec<_> = wide.i128()?.downcast_iter().collect();
                first_appearance(&blocks(&arrays, rows, threads), |c, i| arrays[c].get(i).map(|v| Key::Word(v as u128)))
            }
        }));
    }
    match dtype {
        DataType::Boolean => {
            let small = physical.cast(&DataType::UInt8)?;
            Ok(small_integer_codes(&small)?)
        }
        DataType::Float32 | DataType::Float64 => {
            let wide = physical.cast(&DataType::Float64)?;
            let arrays: Vec<_> = wide.f64()?.downcast_iter().collect();
            // -0.0 and 0.0 one key, every NaN one key, as polars groups them.
            let bits = |v: f64| if v.is_nan() { f64::NAN.to_bits() } else { (v + 0.0).to_bits() };
            Ok(Some(first_appearance(&blocks(&arrays, rows, threads), |c, i| {
                arrays[c].get(i).map(|v| Key::Word(u128::from(bits(v))))
            })))
        }
        DataType::String => {
            let arrays: Vec<_> = physical.str()?.downcast_iter().collect();
            Ok(Some(first_appearance(&blocks(&arrays, rows, threads), |c, i| {
                arrays[c].get(i).map(|v| Key::of_bytes(v.as_bytes()))
            })))
        }
        DataType::Binary => {
            let arrays: Vec<_> = physical.binary()?.downcast_iter().collect();
            Ok(Some(first_appearance(&blocks(&arrays, rows, threads), |c, i| arrays[c].get(i).map(Key::of_bytes))))
        }
        _ => Ok(None),
    }
}

/// A block of a column's rows: its chunk, its first row there, its rows.
type Block = (usize, usize, usize);

/// A column's rows as blocks for threads, each `(chunk, first row in it,
/// rows)`: its chunks as they are, or its one chunk cut into equal blocks.
fn blocks<A: Array>(chunks: &[&A], rows: usize, threads: usize) -> Vec<Block> {
    if chunks.len() == 1 {
        return even_blocks(rows, threads);
    }
    chunks.iter().enumerate().map(|(chunk, array)| (chunk, 0, array.len())).collect()
}

/// `rows` rows of one chunk cut into up to `threads` blocks of at least
/// BLOCK rows (one where there are fewer).
fn even_blocks(rows: usize, threads: usize) -> Vec<Block> {
    let count = threads.min(rows / BLOCK).max(1);
    let size = rows.div_ceil(count).max(1);
    (0..rows).step_by(size).map(|first| (0, first, size.min(rows - first))).collect()
}

/// `codes` cut into the rows of each block, in order.
fn block_parts<'c>(blocks: &[Block], codes: &'c mut [i32]) -> Vec<(Block, &'c mut [i32])> {
    let mut parts = Vec::with_capacity(blocks.len());
    let mut rest: &mut [i32] = codes;
    for &block in blocks {
        let (part, tail) = std::mem::take(&mut rest).split_at_mut(block.2);
        rest = tail;
        parts.push((block, part));
    }
    parts
}

/// Each block's rows, numbered within the block, given the whole column's
/// numbers: `renumbered[b][n]` for number n of block b.
fn renumber(parts: Vec<(Block, &mut [i32])>, renumbered: &[Vec<i32>]) {
    if renumbered.len() > 1 {
        THREAD_POOL.install(|| {
            parts.into_par_iter().zip(renumbered.par_iter()).for_each(|((_, codes), numbers)| {
                for code in codes.iter_mut().filter(|code| **code >= 0) {
                    *code = numbers[*code as usize];
                }
            })
        });
    }
}

/// Rows numbered by their keys' first appearance, -1 where `key_of(chunk,
/// row in it)` gives None: each thread numbers its own block of rows with a
/// hash table of its own; the blocks' keys, in block order, then give the
/// numbers of the whole column, which each block puts in its rows.
fn first_appearance<'a>(
    blocks: &[Block],
    key_of: impl Fn(usize, usize) -> Option<Key<'a>> + Sync,
) -> (Vec<i32>, usize) {
    let rows = blocks.iter().map(|&(_, _, count)| count).sum();
    let mut codes = vec![-1i32; rows];
    let mut parts = block_parts(blocks, &mut codes);
    let firsts: Vec<Vec<Key<'a>>> = THREAD_POOL.install(|| {
        parts
            .par_iter_mut()
            .map(|((chunk, first, _), codes)| {
                let mut table: PlHashMap<Key<'a>, i32> = PlHashMap::default();
                let mut keys = Vec::new();
                let mut previous: Option<(Key<'a>, i32)> = None;
                for (offset, code) in codes.iter_mut().enumerate() {
                    let Some(key) = key_of(*chunk, *first + offset) else { continue };
                    *code = match previous {
                        Some((last, number)) if last == key => number, // a run of one key
                        _ => {
                            let number = *table.entry(key).or_insert_with(|| {
                                keys.push(key);
                                keys.len() as i32 - 1
                            });
                            previous = Some((key, number));
                            number
                        }
                    };
                }
                keys
            })
            .collect()
    });
    // The first block's keys are numbered as they are; the other blocks
    // look theirs up at once (most keys come in every block), and the few
    // new ones are numbered after, block by block, in their order.
    let mut table: PlHashMap<Key<'a>, i32> = PlHashMap::default();
    if let Some(keys) = firsts.first() {
        table.extend(keys.iter().enumerate().map(|(number, &key)| (key, number as i32)));
    }
    let mut renumbered: Vec<Vec<i32>> = THREAD_POOL.install(|| {
        firsts[1.min(firsts.len())..]
            .par_iter()
            .map(|keys| keys.iter().map(|key| table.get(key).copied().unwrap_or(-1)).collect())
            .collect()
    });
    for (keys, numbers) in firsts.iter().skip(1).zip(renumbered.iter_mut()) {
        for (key, number) in keys.iter().zip(numbers.iter_mut()).filter(|(_, number)| **number < 0) {
            let next = table.len() as i32;
            *number = *table.entry(*key).or_insert(next);
        }
    }
    if !firsts.is_empty() {
        renumbered.insert(0, (0..firsts[0].len() as i32).collect());
    }
    renumber(parts, &renumbered);
    (codes, table.len())
}

/// [`first_appearance`] for keys that are slots of a small range, each
/// block numbering its rows through a table indexed by slot.
fn first_appearance_dense(
    blocks: &[Block],
    slots: usize,
    slot_of: impl Fn(usize, usize) -> Option<usize> + Sync,
) -> (Vec<i32>, usize) {
    let rows = blocks.iter().map(|&(_, _, count)| count).sum();
    let mut codes = vec![-1i32; rows];
    let mut parts = block_parts(blocks, &mut codes);
    let firsts: Vec<Vec<usize>> = THREAD_POOL.install(|| {
        parts
            .par_iter_mut()
            .map(|((chunk, first, _), codes)| {
                let mut table = vec![-1i32; slots];
                let mut keys = Vec::new();
                for (offset, code) in codes.iter_mut().enumerate() {
                    if let Some(slot) = slot_of(*chunk, *first + offset) {
                        let number = &mut table[slot];
                        if *number < 0 {
                            *number = keys.len() as i32;
                            keys.push(slot);
                        }
                        *code = *number;
                    }
                }
                keys
            })
            .collect()
    });
    let mut table = vec![-1i32; slots];
    let mut groups = 0i32;
    let renumbered: Vec<Vec<i32>> = firsts
        .iter()
        .map(|keys| {
            keys.iter()
                .map(|&slot| {
                    if table[slot] < 0 {
                        table[slot] = groups;
                        groups += 1;
                    }
                    table[slot]
                })
                .collect()
        })
        .collect();
    renumber(parts, &renumbered);
    (codes, groups as usize)
}

/// The codes of integer keys of a small range (integers, categoricals,
/// dates): a table indexed by value, in one pass. None where the range is
/// too wide for that.
fn small_integer_codes(physical: &Series) -> PolarsResult<Option<(Vec<i32>, usize)>> {
    let wide = physical.cast(&DataType::Int64)?;
    let values = wide.i64()?;
    let (Some(low), Some(high)) = (values.min(), values.max()) else {
        return Ok(Some((vec![-1; physical.len()], 0))); // every key null
    };
    let span = (high as i128 - low as i128) as u128;
    if span >= (4 * physical.len() as u128).max(1 << 16) {
        return Ok(None);
    }
    let mut table = vec![-1i32; span as usize + 1];
    let mut codes = Vec::with_capacity(physical.len());
    let mut groups = 0i32;
    let mut code_of = |value: i64| {
        let slot = &mut table[(value - low) as usize];
        if *slot < 0 {
            *slot = groups;
            groups += 1;
        }
        *slot
    };
    for chunk in values.downcast_iter() {
        let data = chunk.values().as_slice();
        match chunk.validity().filter(|valid| valid.unset_bits() > 0) {
            None => codes.extend(data.iter().map(|&v| code_of(v))),
            Some(valid) => codes.extend(data.iter().zip(valid.iter()).map(|(&v, ok)| if ok { code_of(v) } else { -1 })),
        }
    }
    Ok(Some((codes, groups as usize)))
}

/// The codes of any keys, through polars' own grouping (the groups in the
/// order of their first rows).
fn hashed_codes(columns: &[Series], rows: usize) -> PolarsResult<Codes> {
    let by: Vec<Column> = columns.iter().map(|key| key.clone().into_column()).collect();
    let frame = DataFrame::empty_with_height(rows);
    let grouped = frame.group_by_with_series(by, true, true)?;
    let groups = grouped.get_groups();
    let nulls: Vec<Option<Bitmap>> = columns.iter().map(|key| key.rechunk_validity()).collect();
    let null_at = |row: usize| nulls.iter().any(|valid| valid.as_ref().is_some_and(|valid| !valid.get_bit(row)));
    let mut codes = vec![-1i32; rows];
    let mut next = 0i32;
    for group in groups.iter() {
        if group.is_empty() || null_at(group.first() as usize) {
            continue; // a null key: its rows keep -1
        }
        match group {
            GroupsIndicator::Idx((_, rows)) => {
                for &row in rows.iter() {
                    codes[row as usize] = next;
                }
            }
            GroupsIndicator::Slice([first, len]) => codes[first as usize..(first + len) as usize].fill(next),
        }
        next += 1;
    }
    Ok(Codes::new(codes, next as usize))
}
