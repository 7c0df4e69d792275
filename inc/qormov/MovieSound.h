// The sound of a movie played with its pictures.
//
// The movie's best audio stream is decoded by FFmpeg (the libraries the
// movie reader loaded) into interleaved 32-bit float samples at the
// stream's own rate and channel count, converted as FFmpeg's own PCM
// output converts them, and handed to a sink: the default ALSA device
// (libasound, loaded at the first sound), or whatever sink the owner gives.
// Without a device, or when the device refuses the stream, the movie plays
// silent and nothing is shown: sound is a courtesy of the player, not part
// of the image.
//
// Time is the pictures' time: 0 is the presentation time of the movie's
// first frame, and only the samples from the frame shown to the end of the
// last frame are played, so that sound before the first picture or after
// the last one is never heard.
#pragma once

#include "qormov_core/Export.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class LavReader;

// Where decoded samples go; one sink serves one play from start to stop.
class QORMOV_CORE_EXPORT MovieAudioSink {
public:
    virtual ~MovieAudioSink();
    // Takes the stream's format; false when it cannot be played.
    [[nodiscard]] virtual bool Open(int rate, int channels) = 0;
    // Plays `frames` frames of interleaved samples, blocking while the
    // device's buffer is full; false when the device failed.
    [[nodiscard]] virtual bool Write(const float* samples, std::size_t frames) = 0;
    // Lets the samples written so far play out (true), or throws them away
    // at once (false).
    virtual void Finish(bool drain) = 0;
    // Frames written but not yet heard (the device's delay); 0 when the
    // sink cannot tell.
    virtual std::int64_t Delay() { return 0; }
};

// The default ALSA playback device; null when libasound cannot be loaded or
// no device opens (a machine without sound).
QORMOV_CORE_EXPORT std::unique_ptr<MovieAudioSink> MakeAlsaSink();

// Decodes a movie's sound over a time span (the pictures' seconds).
class QORMOV_CORE_EXPORT LavAudioReader {
public:
    LavAudioReader();
    ~LavAudioReader();
    LavAudioReader(const LavAudioReader&) = delete;
    LavAudioReader& operator=(const LavAudioReader&) = delete;

    // The movie's best audio stream, `origin` the container time (seconds)
    // of its first picture; false when it has none that decodes.
    [[nodiscard]] bool Open(const std::filesystem::path& path, double origin);
    int Rate() const noexcept { return rate_; }
    int Channels() const noexcept { return channels_; }
    // Hands every sample from `from` to `until` seconds to `out`, a block
    // of whole frames at a time, until `out` returns false or `stop` is
    // set. From 0 the stream is decoded from its start; from later on, from
    // half a second before `from`, so that a decoder whose frames overlap
    // has its history when the first sample handed is made. A stream that
    // begins after `from` is preceded by silence, so that the samples
    // handed count the pictures' time from `from`. False when the stream
    // could not be positioned or decoded to its end.
    [[nodiscard]] bool Read(double from, double until, const std::function<bool(const float*, std::size_t)>& out,
                            const std::atomic<bool>* stop = nullptr);

private:
    struct State;
    std::unique_ptr<State> m;
    std::filesystem::path path_;
    double origin_ = 0.0;
    int rate_ = 0, channels_ = 0;
    bool used_ = false;  // a Read has decoded from the stream opened
};

// Plays a movie's sound on a thread of its own from a picture's time on.
class QORMOV_CORE_EXPORT MovieSound {
public:
    using SinkFactory = std::function<std::unique_ptr<MovieAudioSink>()>;

    // `origin` as for LavAudioReader::Open, `end` the end of the last
    // picture (seconds from the first). The sink comes from `sinks` at
    // every play (the ALSA device when empty).
    MovieSound(std::filesystem::path path, double origin, double end, SinkFactory sinks = {});
    ~MovieSound();
    MovieSound(const MovieSound&) = delete;
    MovieSound& operator=(const MovieSound&) = delete;

    // Whether the movie has sound that decodes.
    bool HasSound() const noexcept { return has_; }
    // Plays from `from` seconds to the end, stopping a play before.
    void Play(double from);
    // Stops at once, the device's buffer thrown away.
    void Stop();
    // Waits until the play ends by itself (the samples played out).
    void Wait();
    // The time (seconds from the first picture) of the sample being heard,
    // while a play hands samples to a device; false before the first
    // samples, after the last and with no device. The pictures follow it.
    bool Clock(double* seconds) const;

private:
    void Run(double from);

    std::filesystem::path path_;
    double origin_, end_;
    SinkFactory sinks_;
    bool has_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<double> clock_{-1.0};  // below 0 while no sample is heard
    std::thread thread_;
    std::mutex mutex_;
};

// The sound of the movie `reader` has open (`path` its file), to the end of
// its last picture; null when the movie has no sound that decodes.
QORMOV_CORE_EXPORT std::unique_ptr<MovieSound> MakeMovieSound(const LavReader& reader,
                                                              const std::filesystem::path& path,
                                                              MovieSound::SinkFactory sinks = {});
