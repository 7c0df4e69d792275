// A movie's sound: FFmpeg's decoding, the conversion to float samples and
// the ALSA device.
#include "qormov/MovieSound.h"

#include "qormov/LavReader.h"

#include "LavLibraries.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace {

const lumivex::lav::Functions& Lav() { return *lumivex::lav::Load(); }

// libasound, loaded at the first sound like FFmpeg's libraries: most runs
// play no movie, and a machine without sound need not map it.
#define LUMIVEX_ALSA_FUNCTIONS(X) \
    X(snd_pcm_open)               \
    X(snd_pcm_set_params)         \
    X(snd_pcm_writei)             \
    X(snd_pcm_recover)            \
    X(snd_pcm_drain)              \
    X(snd_pcm_drop)               \
    X(snd_pcm_close)              \
    X(snd_pcm_delay)              \
    X(snd_lib_error_set_handler)

struct Alsa {
#define LUMIVEX_ALSA_MEMBER(name) decltype(&::name) name = nullptr;
    LUMIVEX_ALSA_FUNCTIONS(LUMIVEX_ALSA_MEMBER)
#undef LUMIVEX_ALSA_MEMBER
};

// ALSA reports a missing card on standard error before it fails; the
// failure alone is the answer here (the movie plays silent).
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

const Alsa* LoadAlsa() {
    static const Alsa* const alsa = []() -> const Alsa* {
        // Never closed: the library's configuration stays cached for the run.
        void* handle = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!handle) return nullptr;
        auto* a = new Alsa;
        bool whole = true;
#define LUMIVEX_ALSA_RESOLVE(name)                                         \
    a->name = reinterpret_cast<decltype(a->name)>(::dlsym(handle, #name)); \
    whole = whole && a->name != nullptr;
        LUMIVEX_ALSA_FUNCTIONS(LUMIVEX_ALSA_RESOLVE)
#undef LUMIVEX_ALSA_RESOLVE
        if (!whole) {
            delete a;
            return nullptr;
        }
        (void)a->snd_lib_error_set_handler(&QuietAlsa);  // a refused handler leaves ALSA's own messages
        return a;
    }();
    return alsa;
}

class AlsaSink final : public MovieAudioSink {
public:
    AlsaSink(const Alsa& alsa, snd_pcm_t* pcm) : alsa_(alsa), pcm_(pcm) {}
    ~AlsaSink() override { (void)alsa_.snd_pcm_close(pcm_); }

    bool Open(int rate, int channels) override {
        channels_ = channels;
        // A fifth of a second in the device: a pause or a seek is heard at
        // once, and a busy machine does not starve it.
        return alsa_.snd_pcm_set_params(pcm_, SND_PCM_FORMAT_FLOAT, SND_PCM_ACCESS_RW_INTERLEAVED, unsigned(channels),
                                        unsigned(rate), 1, 200000) == 0;
    }

    bool Write(const float* samples, std::size_t frames) override {
        while (frames > 0) {
            snd_pcm_sframes_t n = alsa_.snd_pcm_writei(pcm_, samples, frames);
            if (n < 0) {
                // An underrun (the pictures kept the thread waiting) or a
                // suspend: prepared again and the samples written anew.
                if (alsa_.snd_pcm_recover(pcm_, int(n), 1) < 0) return false;
                continue;
            }
            samples += std::size_t(n) * std::size_t(channels_);
            frames -= std::size_t(n);
        }
        return true;
    }

    std::int64_t Delay() override {
        snd_pcm_sframes_t frames = 0;
        return alsa_.snd_pcm_delay(pcm_, &frames) == 0 && frames > 0 ? std::int64_t(frames) : 0;
    }

    void Finish(bool drain) override {
        // Either way the device is done with this play; what it says back
        // changes nothing.
        if (drain)
            (void)alsa_.snd_pcm_drain(pcm_);
        else
            (void)alsa_.snd_pcm_drop(pcm_);
    }

private:
    const Alsa& alsa_;
    snd_pcm_t* pcm_;
    int channels_ = 0;
};

// One decoded frame's samples as interleaved floats, converted as FFmpeg's
// resampler converts them to its packed float format (the PCM ffmpeg
// writes as f32le), so that what is heard is what ffmpeg decodes.
bool ToFloat(const AVFrame* f, int channels, std::vector<float>* out) {
    const std::size_t n = std::size_t(f->nb_samples), c = std::size_t(channels);
    out->resize(n * c);
    const auto format = static_cast<AVSampleFormat>(f->format);
    const bool planar = format >= AV_SAMPLE_FMT_U8P && format <= AV_SAMPLE_FMT_DBLP;
    for (std::size_t ch = 0; ch < c; ++ch) {
        const std::uint8_t* base = f->extended_data[planar ? ch : 0];
        if (!base) return false;
        const std::size_t first = planar ? 0 : ch, step = planar ? 1 : c;
        float* to = out->data() + ch;
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t k = first + i * step;
            float v = 0.0f;
            switch (format) {
                case AV_SAMPLE_FMT_U8:
                case AV_SAMPLE_FMT_U8P: v = float(int(base[k]) - 0x80) * (1.0f / (1 << 7)); break;
                case AV_SAMPLE_FMT_S16:
                case AV_SAMPLE_FMT_S16P: {
                    std::int16_t s;
                    std::memcpy(&s, base + 2 * k, 2);
                    v = float(s) * (1.0f / (1 << 15));
                    break;
                }
                case AV_SAMPLE_FMT_S32:
                case AV_SAMPLE_FMT_S32P: {
                    std::int32_t s;
                    std::memcpy(&s, base + 4 * k, 4);
                    v = float(s) * (1.0f / (1U << 31));
                    break;
                }
                case AV_SAMPLE_FMT_FLT:
                case AV_SAMPLE_FMT_FLTP: std::memcpy(&v, base + 4 * k, 4); break;
                case AV_SAMPLE_FMT_DBL:
                case AV_SAMPLE_FMT_DBLP: {
                    double d;
                    std::memcpy(&d, base + 8 * k, 8);
                    v = float(d);
                    break;
                }
                default: return false;
            }
            to[i * c] = v;
        }
    }
    return true;
}

}  // namespace

MovieAudioSink::~MovieAudioSink() = default;

std::unique_ptr<MovieAudioSink> MakeAlsaSink() {
    const Alsa* alsa = LoadAlsa();
    if (!alsa) return nullptr;
    snd_pcm_t* pcm = nullptr;
    if (alsa->snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0 || !pcm) return nullptr;
    return std::make_unique<AlsaSink>(*alsa, pcm);
}

struct LavAudioReader::State {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    bool drained = false;

    ~State() {
        Lav().av_frame_free(&frame);
        Lav().av_packet_free(&packet);
        Lav().avcodec_free_context(&codec);
        Lav().avformat_close_input(&format);
    }

    bool NextFrame() {
        for (;;) {
            const int rc = Lav().avcodec_receive_frame(codec, frame);
            if (rc == 0) return true;
            if (rc != AVERROR(EAGAIN) || drained) return false;
            for (;;) {
                if (Lav().av_read_frame(format, packet) < 0) {
                    drained = true;
                    (void)Lav().avcodec_send_packet(codec, nullptr);  // the end: the decoder's last frames
                    break;
                }
                const bool ours = packet->stream_index == stream;
                // A packet the decoder refuses is passed over: a gap, not
                // the end of the sound.
                if (ours) (void)Lav().avcodec_send_packet(codec, packet);
                Lav().av_packet_unref(packet);
                if (ours) break;
            }
        }
    }
};

LavAudioReader::LavAudioReader() = default;
LavAudioReader::~LavAudioReader() = default;

bool LavAudioReader::Open(const std::filesystem::path& path, double origin) {
    m.reset();
    rate_ = channels_ = 0;
    if (!lumivex::lav::Load()) return false;
    auto s = std::make_unique<State>();
    if (Lav().avformat_open_input(&s->format, path.c_str(), nullptr, nullptr) < 0) return false;
    if (Lav().avformat_find_stream_info(s->format, nullptr) < 0) return false;
    const AVCodec* decoder = nullptr;
    s->stream = Lav().av_find_best_stream(s->format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (s->stream < 0 || !decoder) return false;
    s->codec = Lav().avcodec_alloc_context3(decoder);
    if (!s->codec || Lav().avcodec_parameters_to_context(s->codec, s->format->streams[s->stream]->codecpar) < 0)
        return false;
    s->codec->thread_count = 1;
    if (Lav().avcodec_open2(s->codec, decoder, nullptr) < 0) return false;
    const int rate = s->codec->sample_rate, channels = s->codec->ch_layout.nb_channels;
    // What a sound device takes; a stream outside it is not played.
    if (rate < 1000 || rate > 768000 || channels < 1 || channels > 8) return false;
    s->packet = Lav().av_packet_alloc();
    s->frame = Lav().av_frame_alloc();
    if (!s->packet || !s->frame) return false;
    m = std::move(s);
    used_ = false;
    path_ = path;
    origin_ = origin;
    rate_ = rate;
    channels_ = channels;
    return true;
}

bool LavAudioReader::Read(double from, double until, const std::function<bool(const float*, std::size_t)>& out,
                          const std::atomic<bool>* stop) {
    // Every play decodes from a freshly opened stream: from the start it is
    // decoded exactly as a first decoding, priming samples and all.
    if (path_.empty() || (used_ && !Open(path_, origin_))) return false;
    used_ = true;
    constexpr double kPreroll = 0.5;
    const AVStream* st = m->format->streams[m->stream];
    const double base = av_q2d(st->time_base);
    if (from > kPreroll && base > 0) {
        const auto ts = static_cast<std::int64_t>(std::floor((origin_ + from - kPreroll) / base));
        if (Lav().av_seek_frame(m->format, m->stream, ts, AVSEEK_FLAG_BACKWARD) < 0) return false;
        Lav().avcodec_flush_buffers(m->codec);
    }
    const std::int64_t first = std::llround(std::max(from, 0.0) * rate_), last = std::llround(until * rate_);
    std::int64_t position = 0;
    bool placed = false;
    std::vector<float> samples;
    while (!(stop && stop->load())) {
        if (!m->NextFrame()) return m->drained;
        const AVFrame* f = m->frame;
        if (f->ch_layout.nb_channels != channels_ || f->sample_rate != rate_ || f->nb_samples <= 0) continue;
        if (!placed) {
            // The first frame places the stream; the frames after it follow
            // it sample by sample, as a player's clock does.
            const std::int64_t pts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
            position = pts == AV_NOPTS_VALUE ? 0 : std::llround((double(pts) * base - origin_) * rate_);
            placed = true;
            // A sound that begins after `from` (its stream starts after the
            // first picture) is preceded by silence: the sink counts time
            // from `from` by the samples it takes, and the pictures follow
            // that count.
            const std::int64_t quiet = std::min(position, last) - first;
            if (quiet > 0) {
                constexpr std::int64_t kBlock = 4096;
                const std::vector<float> zeros(std::size_t(std::min(quiet, kBlock)) * std::size_t(channels_), 0.0f);
                for (std::int64_t left = quiet; left > 0; left -= kBlock) {
                    if (stop && stop->load()) return true;
                    if (!out(zeros.data(), std::size_t(std::min(left, kBlock)))) return true;
                }
            }
        }
        const std::int64_t begin = position, end = position + f->nb_samples;
        position = end;
        if (end <= first) continue;
        if (begin >= last) return true;
        if (!ToFloat(f, channels_, &samples)) return false;
        const std::int64_t a = std::max(begin, first) - begin, b = std::min(end, last) - begin;
        if (!out(samples.data() + std::size_t(a) * std::size_t(channels_), std::size_t(b - a))) return true;
        if (end >= last) return true;
    }
    return true;
}

std::unique_ptr<MovieSound> MakeMovieSound(const LavReader& reader, const std::filesystem::path& path,
                                           MovieSound::SinkFactory sinks) {
    const LavMovieInfo& info = reader.Info();
    if (!reader.IsOpen() || !info.hasAudio || info.frameCount < 1) return nullptr;
    // The last picture lasts one frame at the movie's rate.
    const double end = reader.FrameSeconds(info.frameCount - 1) + (info.frameRate > 0 ? 1.0 / info.frameRate : 0.0);
    auto sound = std::make_unique<MovieSound>(path, info.startSeconds, end, std::move(sinks));
    if (!sound->HasSound()) return nullptr;
    return sound;
}

MovieSound::MovieSound(std::filesystem::path path, double origin, double end, SinkFactory sinks)
    : path_(std::move(path)), origin_(origin), end_(end), sinks_(std::move(sinks)) {
    LavAudioReader probe;
    has_ = probe.Open(path_, origin_);
}

MovieSound::~MovieSound() { Stop(); }

void MovieSound::Play(double from) {
    Stop();
    if (!has_ || from >= end_) return;
    const std::lock_guard<std::mutex> lock(mutex_);
    stop_.store(false);
    thread_ = std::thread([this, from] { Run(from); });
}

void MovieSound::Stop() {
    stop_.store(true);
    Wait();
    clock_.store(-1.0);
}

void MovieSound::Wait() {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (thread_.joinable()) thread_.join();
}

void MovieSound::Run(double from) {
    std::unique_ptr<MovieAudioSink> sink = sinks_ ? sinks_() : MakeAlsaSink();
    if (!sink) return;  // no device: the pictures play silent
    LavAudioReader reader;
    if (!reader.Open(path_, origin_) || !sink->Open(reader.Rate(), reader.Channels())) return;
    // A stream that breaks off plays what it gave; the pictures go on.
    std::int64_t written = 0;
    const double rate = reader.Rate();
    (void)reader.Read(
        from, end_,
        [&](const float* p, std::size_t n) {
            if (!sink->Write(p, n)) return false;
            written += std::int64_t(n);
            clock_.store(from + double(std::max<std::int64_t>(written - sink->Delay(), 0)) / rate);
            return true;
        },
        &stop_);
    clock_.store(-1.0);
    sink->Finish(!stop_.load());
}

bool MovieSound::Clock(double* seconds) const {
    const double t = clock_.load();
    if (t < 0) return false;
    if (seconds) *seconds = t;
    return true;
}
