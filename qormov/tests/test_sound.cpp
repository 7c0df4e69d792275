// A movie's sound against ffmpeg's own PCM decoding of the same movies
// (make_sound_movies.py): the samples handed to the sink, played from the
// first picture or from a later one, are ffmpeg's samples of the pictures'
// time span, bit for bit, for PCM, AAC, MP3 and FLAC streams, a stream
// that starts before the pictures and one that goes on after them.
#include "qormov/LavReader.h"
#include "qormov/MovieSound.h"

#include "ChildProcess.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Numbers of the facts file, whatever the locale.
double Number(const std::string& text) {
    double v = 0;
    (void)std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

// What the player handed over, as the device would have taken it.
struct Recorded {
    int rate = 0, channels = 0, opened = 0;
    std::vector<float> samples;
    int drained = 0, dropped = 0;
    std::chrono::milliseconds pause{0};
    std::atomic<int> writes{0};  // read while the player writes
};

class RecordingSink : public MovieAudioSink {
public:
    explicit RecordingSink(Recorded* r) : r_(r) {}
    bool Open(int rate, int channels) override {
        r_->rate = rate, r_->channels = channels, ++r_->opened;
        return true;
    }
    bool Write(const float* samples, std::size_t frames) override {
        r_->samples.insert(r_->samples.end(), samples, samples + frames * std::size_t(r_->channels));
        ++r_->writes;
        std::this_thread::sleep_for(r_->pause);
        return true;
    }
    void Finish(bool drain) override { ++(drain ? r_->drained : r_->dropped); }

private:
    Recorded* r_;
};

class SoundMovies : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new fs::path(lumivex::test::MakeTempDir("sound-movies"));
        const auto r = lumivex::test::RunChild(
            {LUMIVEX_PYTHON, std::string(SER_TEST_DIR) + "/make_sound_movies.py", dir_->string()});
        ASSERT_EQ(r.exit_code, 0) << r.out;
        std::ifstream in(*dir_ / "facts.txt");
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream s(line);
            std::string name, kv;
            s >> name;
            while (s >> kv) (*facts_)[name][kv.substr(0, kv.find('='))] = kv.substr(kv.find('=') + 1);
        }
    }
    static void TearDownTestSuite() { delete dir_; }

    static std::vector<float> Pcm(const std::string& name) {
        std::ifstream in(*dir_ / (name + ".f32"), std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<float> v(bytes.size() / 4);
        std::memcpy(v.data(), bytes.data(), v.size() * 4);
        return v;
    }

    static fs::path* dir_;
    static std::map<std::string, std::map<std::string, std::string>>* facts_;
};
fs::path* SoundMovies::dir_ = nullptr;
std::map<std::string, std::map<std::string, std::string>>* SoundMovies::facts_ =
    new std::map<std::string, std::map<std::string, std::string>>;

TEST_F(SoundMovies, SamplesHandedToTheSinkAreFfmpegsOverThePicturesTime) {
    ASSERT_EQ(facts_->size(), 6u);
    for (auto& [name, f] : *facts_) {
        SCOPED_TRACE(name);
        LavReader reader;
        ASSERT_TRUE(reader.Open(*dir_ / name));
        const int rate = std::stoi(f["rate"]), channels = std::stoi(f["channels"]);
        const std::vector<float> pcm = Pcm(name);
        // Sound before the first picture is not heard; the pictures end
        // at 2 s after their first.
        const long skip = std::lround((Number(f["video"]) - Number(f["audio"])) * rate);
        for (const int frame : {1, 26, 38}) {
            SCOPED_TRACE(frame);
            Recorded got;
            auto sound = MakeMovieSound(reader, *dir_ / name, [&got] { return std::make_unique<RecordingSink>(&got); });
            ASSERT_TRUE(sound);
            sound->Play(reader.FrameSeconds(frame - 1));
            sound->Wait();
            EXPECT_EQ(got.opened, 1);
            EXPECT_EQ(got.rate, rate);
            EXPECT_EQ(got.channels, channels);
            EXPECT_EQ(got.drained, 1);
            // From the first picture the stream is decoded from its start
            // and placed to the sample. After a seek it is placed by the
            // stamp of its first frame, which a container of millisecond
            // stamps (Matroska) gives to within half a millisecond.
            const std::string& b = f["base"];
            const double base = Number(b.substr(0, b.find('/'))) / Number(b.substr(b.find('/') + 1));
            const long slack = frame == 1 ? 0 : long(std::floor(rate * base / 2)) + 1;
            const long want = skip + std::lround((frame - 1) / 25.0 * rate);
            const std::size_t to = std::min(pcm.size(), std::size_t(skip + 2 * rate) * channels);
            long placed = -1;
            for (long at = want - slack; at <= want + slack && placed < 0; ++at) {
                const std::size_t from = std::size_t(at) * channels, end = from + got.samples.size();
                if (from < to && end <= pcm.size() && std::labs(long(end) - long(to)) <= slack * channels &&
                    std::memcmp(got.samples.data(), &pcm[from], got.samples.size() * 4) == 0)
                    placed = at;
            }
            EXPECT_GE(placed, 0) << got.samples.size() << " samples, not ffmpeg's from sample " << want << " ± "
                                 << slack << " to " << to / channels;
        }
    }
    // long.mkv's sound is a second longer than its pictures: cut.
    EXPECT_GT(Pcm("long.mkv").size(), std::size_t(2 * 16000 + 8000));
}

TEST_F(SoundMovies, SoundThatBeginsAfterTheFirstPictureIsPrecededBySilence) {
    // Pictures from 0 s to 2 s, the tone from 0.5 s on (its stream starts
    // there): played from frame 1 or frame 6, the sink takes silence up to
    // 0.5 s and then ffmpeg's samples, so that the count of samples it took
    // (the clock the pictures follow) is the pictures' time.
    const fs::path movie = *dir_ / "late.mkv";
    ASSERT_EQ(lumivex::test::RunChild({"/usr/bin/ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                       "testsrc=s=32x24:r=25:d=2", "-itsoffset", "0.5", "-f", "lavfi", "-i",
                                       "sine=f=440:r=8000:d=1.5", "-c:v", "ffv1", "-c:a", "pcm_s16le", movie.string()})
                  .exit_code,
              0);
    ASSERT_EQ(lumivex::test::RunChild({"/usr/bin/ffmpeg", "-v", "error", "-y", "-i", movie.string(), "-map", "0:a:0",
                                       "-f", "f32le", (*dir_ / "late.mkv.f32").string()})
                  .exit_code,
              0);
    const std::vector<float> pcm = Pcm("late.mkv");
    ASSERT_EQ(pcm.size(), 12000u);
    LavReader reader;
    ASSERT_TRUE(reader.Open(movie));
    for (const int frame : {1, 6}) {
        SCOPED_TRACE(frame);
        Recorded got;
        auto sound = MakeMovieSound(reader, movie, [&got] { return std::make_unique<RecordingSink>(&got); });
        ASSERT_TRUE(sound);
        sound->Play(reader.FrameSeconds(frame - 1));
        sound->Wait();
        const std::size_t quiet = 4000 - std::size_t(frame - 1) * 320;
        ASSERT_EQ(got.samples.size(), quiet + pcm.size());
        EXPECT_EQ(std::count(got.samples.begin(), got.samples.begin() + std::ptrdiff_t(quiet), 0.0f),
                  std::ptrdiff_t(quiet));
        EXPECT_EQ(std::memcmp(&got.samples[quiet], pcm.data(), pcm.size() * 4), 0);
    }
}

TEST_F(SoundMovies, StopThrowsTheRestAwayAndAMovieWithoutSoundHasNone) {
    LavReader reader;
    ASSERT_TRUE(reader.Open(*dir_ / "pcm16.avi"));
    Recorded got;
    got.pause = std::chrono::milliseconds(20);
    auto sound = MakeMovieSound(reader, *dir_ / "pcm16.avi", [&got] { return std::make_unique<RecordingSink>(&got); });
    ASSERT_TRUE(sound);
    sound->Play(0.0);
    // Stopped once the device has taken its first samples, however long a
    // busy machine takes to get there.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (got.writes == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    sound->Stop();
    EXPECT_EQ(got.dropped, 1);
    EXPECT_EQ(got.drained, 0);
    const std::size_t stopped = got.samples.size();
    EXPECT_GT(stopped, 0u);
    EXPECT_LT(stopped, Pcm("pcm16.avi").size());
    // Played again: a new sink from the new place; nothing after the end.
    sound->Play(1.0);
    sound->Wait();
    EXPECT_EQ(got.opened, 2);
    sound->Play(2.0);
    sound->Wait();
    EXPECT_EQ(got.opened, 2);

    // No device: the play ends without a sound and without a complaint.
    auto mute = MakeMovieSound(reader, *dir_ / "pcm16.avi", [] { return std::unique_ptr<MovieAudioSink>(); });
    ASSERT_TRUE(mute);
    mute->Play(0.0);
    mute->Wait();

    LavReader silent;
    ASSERT_TRUE(silent.Open(*dir_ / "silent.avi"));
    EXPECT_FALSE(MakeMovieSound(silent, *dir_ / "silent.avi"));
}

}  // namespace
