//! The quick start of docs/rust.md: a price series filtered whole, then the
//! same values a bar at a time through a stream, saved and restored half way,
//! and a sweep of periods over the series. Run with
//! `cargo run --example quick_start`.

use vossfilters::{Error, VossStream};

fn main() -> Result<(), Error> {
    // A cycle of 20 bars (a triangle wave) on a rising trend: exact in
    // floats, so the printed values are the same on every machine.
    let prices: Vec<f32> = (0..500).map(|i| 100.0 + 0.0625 * i as f32 + ((i % 20) as f32 - 10.0).abs()).collect();

    // The whole series at once.
    let band = vossfilters::wide_band_pass(&prices, 20);
    let lead = vossfilters::voss(&prices, 20, 1);

    // The same floats, bar by bar, with the stream saved and restored half
    // way (as a live system does between two runs).
    let mut stream = VossStream::new(20, 1)?;
    let mut live: Vec<f32> = prices[..250].iter().map(|&price| stream.update(price)).collect();
    let saved: Vec<u8> = stream.save();
    let mut stream = VossStream::restore(&saved)?;
    live.extend(stream.update_many(&prices[250..]));
    assert_eq!(live, lead, "a stream gives the batch call's floats");

    // A sweep of periods over the series, run together in vector lanes.
    let periods: Vec<i32> = (10..=40).collect();
    let sweep = vossfilters::wide_band_pass_sweep(&prices, &periods);
    let strongest = periods
        .iter()
        .zip(&sweep)
        .map(|(&period, band)| (period, band[100..].iter().map(|v| v * v).sum::<f32>()))
        .fold((0, 0.0), |best, this| if this.1 > best.1 { this } else { best });

    println!("vossfilters {}: {} prices", vossfilters::VERSION, prices.len());
    println!("last band-pass {:.6}, last Voss {:.6}", band[499], lead[499]);
    println!("saved stream: {} bytes; the strongest period of the sweep: {}", saved.len(), strongest.0);
    Ok(())
}
