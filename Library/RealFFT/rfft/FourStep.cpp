#include "rfft/FourStep.h"

#include <cmath>
#include <numbers>

#ifdef __linux__
#include <sys/mman.h>
#endif

#include "rfft/RealFft.h"

namespace rfft::detail {

namespace {

// cos and sin of 2 pi j / period, each rounded once from long double.
void unit_root(long j, long period, double& c, double& s)
{
    const long double angle = 2.0L * std::numbers::pi_v<long double> * static_cast<long double>(j)
        / static_cast<long double>(period);
    c = static_cast<double>(std::cos(angle));
    s = static_cast<double>(std::sin(angle));
}

int log2_of(long n)
{
    int k = 0;
    while ((long{1} << k) < n) {
        ++k;
    }
    return k;
}

} // namespace

void AlignedDoubles::resize(std::size_t count)
{
    const std::size_t bytes = count * sizeof(double);
    // Small blocks on a cache line only: on a common 2 MiB boundary the tables would all
    // fall into the same cache sets.
    const bool huge = bytes >= HugePage;
    const std::align_val_t alignment{huge ? HugePage : 64};
    data_ = std::unique_ptr<double[], AlignedFree>(static_cast<double*>(::operator new[](bytes, alignment)), AlignedFree{alignment});
    size_ = count;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (huge) {
        madvise(data_.get(), bytes, MADV_HUGEPAGE); // a hint: without it the passes are slower, not wrong
    }
#endif
}

void StockhamTables::build(long n)
{
    length = n;
    const int bits = log2_of(n);
    radix8_last = bits % 2 == 1;
    radix4_stages = radix8_last ? (bits - 3) / 2 : bits / 2;
    long total = 0;
    for (int t = 0; t < radix4_stages; ++t) {
        offset[t] = total;
        total += 6 * ((n >> (2 * t)) / 4);
    }
    twiddles.resize(static_cast<std::size_t>(total > 0 ? total : 1));
    double* tw = twiddles.data();
    for (int t = 0; t < radix4_stages; ++t) {
        const long sub = n >> (2 * t);
        for (long p = 0; p < sub / 4; ++p) {
            for (long k = 1; k <= 3; ++k) {
                unit_root(k * p, sub, tw[offset[t] + 6 * p + 2 * (k - 1)], tw[offset[t] + 6 * p + 2 * (k - 1) + 1]);
            }
        }
    }
}

void SplitRoots::build(long period, long count)
{
    bits = (log2_of(count) + 1) / 2;
    if (bits < 2) {
        bits = 2;
    }
    const long lo_count = long{1} << bits;
    const long hi_count = (count + lo_count - 1) / lo_count;
    lo.resize(static_cast<std::size_t>(2 * lo_count));
    hi.resize(static_cast<std::size_t>(2 * hi_count));
    for (long i = 0; i < lo_count; ++i) {
        unit_root(i, period, lo.data()[i], lo.data()[lo_count + i]);
    }
    for (long i = 0; i < hi_count; ++i) {
        unit_root(i * lo_count, period, hi.data()[i], hi.data()[hi_count + i]);
    }
}

void FourStepPlan::build(long length)
{
    n = length;
    m = length / 2;
    const int bits = log2_of(m);
    single = m <= SingleMaxPoints;
    if (single) {
        whole_fft.build(m);
        const long q = m / 4;
        first_stage.resize(static_cast<std::size_t>(6 * q));
        for (long p = 0; p < q; ++p) {
            for (long k = 1; k <= 3; ++k) {
                unit_root(k * p, m, first_stage.data()[(2 * k - 2) * q + p], first_stage.data()[(2 * k - 1) * q + p]);
            }
        }
        roots_n.build(n, m / 2);
        scratch.resize(static_cast<std::size_t>(n + 64));
        return;
    }
    // The shape trades the strided reads of the column pass against the strided writes
    // of the row pass; it is given by the length of the column transforms, out of
    // M = half * cols. Square (half >= cols) is best from 2^14 to 2^16 points; at 2^13 rows
    // of 128 points measured 3 to 8 % faster (both passes' buffers stay in L1); from 2^17
    // to 2^22 short columns measured 5 to 12 % faster, at 2^23 square again. The real
    // columns measured best with the same half, except at N = 2^18 with half = 128 (5 to
    // 10 % faster than 256).
    real_columns = m >= RealColumnsMinPoints && m <= RealColumnsMaxPoints;
    int half_bits = (bits + 1) / 2;
    if (bits == 13) {
        half_bits = 6;
    }
    if (bits >= 17 && bits <= 22) {
        half_bits = bits <= 20 ? 8 : 9;
    }
    if (real_columns && bits == 17) {
        half_bits = 7;
    }
    half = long{1} << half_bits;
    rows = real_columns ? 2 * half : half;
    cols = m / half;
    column_fft.build(half);
    row_fft.build(cols);
    // Rows of scratch: half + 1 with real columns (spectrum rows 0 ... half), else half.
    const long scratch_rows = real_columns ? half + 1 : half;
    const long period = real_columns ? n : m;
    lane_roots.resize(static_cast<std::size_t>(16 * scratch_rows));
    for (long r = 0; r < scratch_rows; ++r) {
        for (long l = 0; l < 8; ++l) {
            unit_root(r * l, period, lane_roots.data()[16 * r + l], lane_roots.data()[16 * r + 8 + l]);
        }
    }
    if (real_columns) {
        roots_r.resize(static_cast<std::size_t>(2 * (half / 2 + 1)));
        for (long k = 0; k <= half / 2; ++k) {
            unit_root(k, rows, roots_r.data()[2 * k], roots_r.data()[2 * k + 1]);
        }
        roots_r.data()[half] = 0.0; // a quarter turn exactly: Y_(half/2) = conj Z_(half/2)
        roots_r.data()[half + 1] = 1.0;
        roots_n.build(n, m);
    } else {
        roots_m.build(m, m);
        roots_n.build(n, m / 2);
    }
    // A row stride of a power of two would put a column's elements, which the column pass
    // writes one after the other, into a handful of cache sets.
    stride = cols + 8;
    // Both passes: two batches of four buffers of the transform's length.
    std::size_t work_doubles = static_cast<std::size_t>(32 * (half > cols ? half : cols));
    if (real_columns) {
        const int col_bits = bits - half_bits;
        const long p = long{1} << (col_bits / 2);
        const long q = cols / p;
        row_p_fft.build(p);
        row_q_fft.build(q);
        row_twiddles.resize(static_cast<std::size_t>(2 * cols));
        for (long j = 0; j < q; ++j) {
            for (long k = 0; k < p; ++k) {
                unit_root(j * k, cols, row_twiddles.data()[j * p + k], row_twiddles.data()[cols + j * p + k]);
            }
        }
        // The row pass keeps the results of two blocks of rows (two batches of four
        // buffers of cols points each), then eight gathered batches of row_p points
        // (re, im) and one more such buffer.
        const std::size_t row_doubles = static_cast<std::size_t>(64 * cols + 72 * p);
        work_doubles = work_doubles > row_doubles ? work_doubles : row_doubles;
    }
    work.resize(work_doubles);
    scratch.resize(static_cast<std::size_t>(2 * scratch_rows * stride));
    stream_scratch = m >= StreamMinPoints;
    stream_output = real_columns || m >= StreamOutputMinPoints;
    row_direct = !real_columns && m <= RowDirectMaxPoints;
}

} // namespace rfft::detail

// The passes, compiled for AVX-512, for AVX2 with FMA and for plain x86-64. GCC keeps the
// target of each copy to its own functions; which one runs is chosen per plan at run time.
#include <atomic>


// Vector values never cross a call: every helper is inlined.
#pragma GCC diagnostic ignored "-Wpsabi"

#if defined(__x86_64__) && defined(__GNUC__)
#define RFFT_HAS_X86_COPIES 1
#pragma GCC push_options
#pragma GCC target("avx512f,avx512vl,avx2,fma")
#define RFFT_ISA avx512
#define RFFT_AVX 1
#include "rfft/FourStepPasses.inc"
#undef RFFT_AVX
#undef RFFT_ISA
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx2,fma")
#define RFFT_ISA avx2
#define RFFT_AVX 1
#include "rfft/FourStepPasses.inc"
#undef RFFT_AVX
#undef RFFT_ISA
#pragma GCC pop_options
#endif

#define RFFT_ISA portable
#define RFFT_AVX 0
#include "rfft/FourStepPasses.inc"
#undef RFFT_AVX
#undef RFFT_ISA



namespace rfft::detail {

TransformFn pick_transform(Kernels kernels)
{
#ifdef RFFT_HAS_X86_COPIES
    if (kernels == Kernels::Best) {
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl")) {
            return &avx512::transform;
        }
        if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) {
            return &avx2::transform;
        }
    }
#endif
    return &portable::transform;
}

} // namespace rfft::detail
