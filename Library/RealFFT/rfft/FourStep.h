#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace rfft {

enum class Kernels;

namespace detail {

struct AlignedFree {
    std::align_val_t alignment{64};
    void operator()(double* p) const { ::operator delete[](p, alignment); }
};

// Heap block of doubles on a cache-line boundary, for the tables and the work buffers.
// Large blocks start on a 2 MiB boundary and ask the kernel for huge pages: the passes
// walk them in strides of many pages, which would otherwise miss the TLB at every step.
class AlignedDoubles {
public:
    void resize(std::size_t count);
    double* data() const { return data_.get(); }
    std::size_t size() const { return size_; }

private:
    static constexpr std::size_t HugePage = std::size_t{2} << 20;
    std::unique_ptr<double[], AlignedFree> data_;
    std::size_t size_ = 0;
};

// Twiddle factors of a Stockham radix-4 transform of `length` points: stage t (sub-transform
// length n = length / 4^t, m = n/4) holds for p = 0 ... m-1 the six values
// cos, sin of 2 pi p/n, 2 * 2 pi p/n and 3 * 2 pi p/n, from offset[t]. When log2(length)
// is odd they end at n = 8 and a radix-8 stage (constant twiddles) follows.
struct StockhamTables {
    long length = 0;
    int radix4_stages = 0;
    bool radix8_last = false;
    long offset[16] = {};
    AlignedDoubles twiddles;

    void build(long n);
};

// exp(-2 pi i j / period) for 0 <= j < period as the product of two exactly rounded
// factors from small tables: hi[j >> bits] * lo[j & (2^bits - 1)], each as (cos, sin).
struct SplitRoots {
    int bits = 0;
    AlignedDoubles lo;
    AlignedDoubles hi;

    void build(long period, long count);
};

// The plan of the transform, in one of three orders by length. All data are kept split:
// real parts, then imaginary parts.
//
// Up to SingleMaxPoints: the complex transform of M = N/2 points (z[n] = x[2n] + i x[2n+1])
// as one Stockham sequence, then the real spectrum from the complex one (the real pass).
//
// Complex four-step (the default above that): the same z as a matrix of `half` rows and
// `cols` columns: transforms of `half` points down the columns, the twiddle factors
// W_M^(row col), transforms of `cols` points along the rows written in natural order into
// f, then the real pass over f.
//
// Real-column four-step (RealColumnsMinPoints ... RealColumnsMaxPoints): the real input
// itself as a matrix of `rows` = 2 half rows and `cols` columns, x[cols n1 + n2]: the real
// transforms of `rows` points down the columns (each the complex transform of `half`
// points and its real spectrum), of which rows 0 ... half of the spectrum suffice, the
// twiddle factors W_N^(k1 n2), then transforms of `cols` points along those half + 1 rows.
// Row k1 gives X_k, k = k1 + rows k2; where k passes N/2 the row pass writes its mirror
// N - k instead (X_(N-k) = conj X_k). Every element of f is written once, as part of a
// whole cache line and past the caches (when f starts on a cache line), and no pass over
// the spectrum follows; that gains where the spectrum no longer fits the second-level
// cache but still the third.
struct FourStepPlan {
    long n = 0;
    long m = 0;
    long half = 0;             // the length of the column transforms
    long rows = 0;             // of the input matrix: half, or 2 half with real columns
    long cols = 0;
    long stride = 0;           // of the rows in scratch: a little more than cols (see build)
    bool stream_scratch = false; // scratch exceeds the caches: the column pass streams it
    StockhamTables column_fft; // length half
    StockhamTables row_fft;    // length cols
    // Per row r of scratch: cos[8], sin[8] of 2 pi r l / M (complex), of 2 pi r l / N (real
    // columns), l = 0 ... 7.
    AlignedDoubles lane_roots;
    SplitRoots roots_m;        // W_M^j (complex)
    SplitRoots roots_n;        // W_N^j: j < N/4 for the real pass, j < N/2 for real columns
    AlignedDoubles roots_r;    // real columns: cos, sin of 2 pi k / rows, k = 0 ... half / 2
    // Up to SingleMaxPoints the whole transform of M points is one Stockham sequence over
    // f and scratch instead (it fits the caches); its first stage has its own table, by
    // rows: cos, sin of 2 pi p k / M for k = 1, 2, 3, each over p = 0 ... M/4 - 1.
    static constexpr long SingleMaxPoints = long{1} << 12;
    bool single = false;
    // The band of real columns, N = 2^18 to 2^21: measured (both orders in one process,
    // alternating) 4 to 15 % faster there; at 2^17 and below 10 to 35 % slower (the real
    // spectrum of every column costs more than the pass over f it saves while f is within
    // reach of the second-level cache), from 2^22 on 16 % slower (the column pass walks
    // twice as many input rows at a time, each on its own pages).
    static constexpr long RealColumnsMinPoints = long{1} << 17;
    static constexpr long RealColumnsMaxPoints = long{1} << 20;
    bool real_columns = false;
    // From here on the column pass writes scratch past the caches (measured: from 2^18
    // points on it gains 5 to 12 %; below, the row pass finds scratch in the caches).
    static constexpr long StreamMinPoints = long{1} << 18;
    // Complex order: from here on the row pass writes f past the caches too (measured:
    // from 2^21 points on 1 to 9 % faster, though the real pass then reads f from memory;
    // below, 4 to 38 % slower). Real columns always stream f: nothing reads it again.
    static constexpr long StreamOutputMinPoints = long{1} << 21;
    bool stream_output = false;
    // Complex order: up to here the row pass does its first stage straight from the scratch
    // rows, saving a sweep over the batch buffer: measured 2 to 10 % faster up to 2^15
    // points, from 2^16 on 1 to 14 % slower than the copy.
    static constexpr long RowDirectMaxPoints = long{1} << 15;
    bool row_direct = false;
    // Real columns: the row transforms split once more, cols = row_p * row_q (see
    // rows_split); the rows are 1024 to 4096 points there.
    StockhamTables row_p_fft;    // length row_p
    StockhamTables row_q_fft;    // length row_q
    AlignedDoubles row_twiddles; // cos at [q row_p + kp], then sin at [cols + q row_p + kp]
    StockhamTables whole_fft;
    AlignedDoubles first_stage;
    AlignedDoubles work;       // the batch buffers of both passes (see build)
    AlignedDoubles scratch;    // the result of the column pass: half rows, half + 1 with real columns

    void build(long length);
};

using TransformFn = bool (*)(FourStepPlan& plan, double* f, const double* x, double* scratch,
                             const std::atomic<bool>* abort);

// The transform compiled for the widest instruction set the CPU has, or the plain one.
TransformFn pick_transform(Kernels kernels);

} // namespace detail
} // namespace rfft
