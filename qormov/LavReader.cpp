// The FFmpeg movie reader.
#include "qormov/LavReader.h"

#include "qorcim/Image.h"
#include "qorcim/LumivexException.h"
#include "qorcim/VmImage.h"
#include "qorcim/VmManager.h"

#include "LavLibraries.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <numeric>

namespace {

// Frames of more than this many pixels are not read.
constexpr std::int64_t kMaxPixels = std::int64_t(1) << 28;

// FFmpeg's functions; only reached once Open has loaded them.
const lumivex::lav::Functions& Lav() { return *lumivex::lav::Load(); }

// The rows of a raw frame as the container stores them: DIBs (AVI's BI_RGB,
// no codec tag, and BI_BITFIELDS) pad each to four bytes, QuickTime's 'raw '
// to two. FFmpeg's raw decoder takes the rows of a grey frame under a
// FourCC of its own (Y800, GREY) padded as a DIB's where the packet holds
// that many bytes, so such a frame may be stored either way too.
struct RawRows {
    std::int64_t packed = 0, padded = 0;  // a whole frame's bytes; 0 for other forms
};

// BI_BITFIELDS, the compression of a DIB whose pixels' colour masks follow
// its header.
constexpr unsigned kBitFields = 3;

RawRows RawRowsOf(const AVCodecParameters* par) {
    if (par->codec_id != AV_CODEC_ID_RAWVIDEO) return {};
    int bits = par->bits_per_coded_sample;
    if (bits == 15) bits = 16;
    if (bits == 0 && par->format == AV_PIX_FMT_GRAY8) bits = 8;
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return {};
    int align = 0;
    if (par->codec_tag == 0 || par->codec_tag == kBitFields)
        align = 32;
    else if (par->codec_tag == MKTAG('r', 'a', 'w', ' '))
        align = 16;
    else if (par->format == AV_PIX_FMT_GRAY8)
        align = 32;
    else
        return {};
    const std::int64_t w = par->width, h = par->height;
    return {(w * bits + 7) / 8 * h, (w * bits + align - 1) / align * (align / 8) * h};
}

// Codecs whose frames between key frames hold only what changed, and whose
// frames do not tell which kind they are: only the container's flags do.
bool KeysOnlyFlagged(AVCodecID codec) { return codec == AV_CODEC_ID_MSRLE || codec == AV_CODEC_ID_MSVIDEO1; }

}  // namespace

struct LavReader::State {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwsContext* sws = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    // The RGB picture sws_scale writes: a frame of libavutil's own, whose
    // rows are aligned and padded as the converter's vector stores need
    // (they write whole store units past a row's last pixel). Allocated at
    // the first read, then reused.
    AVFrame* rgb = nullptr;
    int stream = -1;
    LavMovieInfo info;
    std::vector<std::int64_t> stamps;  // presentation order
    // The key frames, ascending: each one's presentation stamp (its decode
    // stamp where the container gave none) and its decode stamp.
    struct Key {
        std::int64_t stamp = 0, dts = AV_NOPTS_VALUE;
    };
    std::vector<Key> keys;
    std::int64_t last = -1;                  // the index read last, -1 after a seek
    std::int64_t step = 0;                   // one frame in stream ticks at a constant rate, else 0
    std::int64_t previous = AV_NOPTS_VALUE;  // the stamp of the frame decoded last
    bool drained = false;
    // Whether no key frame has come from the decoder since the last seek,
    // in a movie with key packets (in one without, nothing tells where a
    // decoding may start).
    bool keyAwaited = false;
    // Whether a seek to a key frame's decode stamp found the frame last
    // where one to its presentation stamp did not (see ReadFromKey).
    bool byDecodeStamp = false;
    // The palettes the demuxer attached to the video packets in the pass
    // over the whole movie, each in force from the packet that carried it
    // on (ascending decode stamps). AVI and MOV attach the palette of the
    // stream's header to the first packet they read and a changed palette
    // to the packet it precedes, each once: read again after a seek, those
    // packets come without it.
    struct Palette {
        std::int64_t from = 0;
        std::vector<std::uint8_t> colours;
    };
    std::vector<Palette> palettes;
    std::ptrdiff_t held = -1;  // the palette the decoder holds, -1 when not known
    // The bytes a video packet must hold for its frame to be whole (raw
    // frames), else 0. FFmpeg's raw decoder works a palette frame's row
    // length out of the packet's size and fills what a short packet lacks
    // with whatever its buffer held, and takes a padded RGB frame a few
    // bytes short as one of unpadded rows: the frame of a recording stopped
    // inside it would come back as rows of stale memory or sheared.
    std::int64_t whole = 0;
    // Frames numbered in the order the decoder gives them, for an AVI of a
    // codec that reorders frames (see Open). `dts` holds every video
    // packet's decoding stamp, in decode order; the key packets split the
    // packets into groups, `groups` holding the decode index of each
    // group's first packet (the first group starts at 0). The frames of a
    // group are shown after those of every group before it, so the frames
    // from groups[g] to groups[g + 1] - 1 are group g's in the order shown;
    // `leading` holds, per group, the frames shown ahead of its key frame
    // (decoded after it, from the group before: a seek to the key frame
    // does not give them), -1 while not known. Each packet sent carries
    // its decode index as its presentation stamp, which the decoder hands
    // on to the frame it codes.
    bool ordered = false;
    std::vector<std::int64_t> dts, groups, leading;
    // Since the last seek: the group of the first packet sent (-1 before
    // it) and whether that packet was the group's key packet; the group of
    // the frame given last, the frames of it given and how many of them
    // came before its key frame (-1 while that has not come).
    std::ptrdiff_t from = -1, group = -1;
    bool fromKey = false;
    std::int64_t given = 0, keyAt = -1;
    // Frames the decoder has given since the movie opened.
    std::int64_t decoded = 0;
    // Frames numbered as the decoder gives them from the start of the file,
    // for an MPEG program or transport stream whose decode stamps start
    // again (recordings joined end to end) or that starts inside a group (a
    // recording cut): the stamps then name two frames, or frames that
    // cannot be decoded. `coded` holds every video packet sent, in decode
    // order, `byPos` those with a file position, ascending. The pass over
    // the whole movie at the open decodes it: `source` holds, per frame, the
    // packet whose frame it is (-1 where no one packet codes it alone), and
    // `frameOf`, per packet, the frame it codes (-1 for none). Each packet
    // sent carries its decode index as its presentation stamp, which the
    // decoder hands on to the frame it codes.
    bool sequenced = false;
    const AVCodec* decoder = nullptr;
    struct Coded {
        std::int64_t pos = -1;
        int size = 0;
        bool key = false;
    };
    std::vector<Coded> coded;
    std::vector<std::pair<std::int64_t, std::int64_t>> byPos;  // position, decode index
    std::vector<std::int64_t> source, frameOf, keyCoded;       // keyCoded: the key packets' decode indices
    // Since the last seek: the decode index of the next packet read (-1
    // where not known), the highest one sent, and, after a read from the
    // start, the frames given (-1 after a seek elsewhere).
    std::int64_t nextCoded = -1, sentCoded = -1, counted = -1;

    ~State() {
        Lav().sws_freeContext(sws);
        Lav().av_frame_free(&rgb);
        Lav().av_frame_free(&frame);
        Lav().av_packet_free(&packet);
        Lav().avcodec_free_context(&codec);
        Lav().avformat_close_input(&format);
    }

    static std::int64_t StampOf(const AVFrame* f) {
        return f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
    }

    // The stamp a packet is decoded at: its decoding stamp, else its
    // presentation stamp.
    static std::int64_t DecodeStampOf(const AVPacket* p) { return p->dts != AV_NOPTS_VALUE ? p->dts : p->pts; }

    static bool ByFrom(std::int64_t at, const Palette& p) { return at < p.from; }

    // Keeps the palette `packet` carries, in force from the packet on (one
    // that repeats the palette in force is not kept again); false when
    // memory runs out.
    [[nodiscard]] bool NotePalette() {
        std::size_t size = 0;
        const std::uint8_t* colours = Lav().av_packet_get_side_data(packet, AV_PKT_DATA_PALETTE, &size);
        const std::int64_t at = DecodeStampOf(packet);
        if (!colours || size == 0 || at == AV_NOPTS_VALUE) return true;
        try {
            const auto k = std::upper_bound(palettes.begin(), palettes.end(), at, ByFrom);
            if (k != palettes.begin()) {
                Palette& before = *(k - 1);
                if (std::equal(colours, colours + size, before.colours.begin(), before.colours.end())) return true;
                if (before.from == at) {
                    before.colours.assign(colours, colours + size);
                    return true;
                }
            }
            palettes.insert(k, Palette{at, std::vector<std::uint8_t>(colours, colours + size)});
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }

    // Gives `packet` the palette in force at it where the decoder may not
    // hold that one: after a seek, where the palette changes, and where the
    // packet carries one of its own, which the demuxer builds, for a change
    // of some entries, on the last palette it read rather than on the one
    // in force. A packet before the first palette is sent as it is.
    void GivePalette() {
        if (palettes.empty()) return;
        const std::int64_t at = DecodeStampOf(packet);
        if (at == AV_NOPTS_VALUE) return;
        const auto k = std::upper_bound(palettes.begin(), palettes.end(), at, ByFrom);
        if (k == palettes.begin()) return;
        const std::ptrdiff_t in = (k - palettes.begin()) - 1;
        std::size_t size = 0;
        const bool own = Lav().av_packet_get_side_data(packet, AV_PKT_DATA_PALETTE, &size) != nullptr;
        if (in == held && !own) return;
        const std::vector<std::uint8_t>& colours = palettes[std::size_t(in)].colours;
        // Takes the place of the packet's own.
        std::uint8_t* to = Lav().av_packet_new_side_data(packet, AV_PKT_DATA_PALETTE, colours.size());
        if (!to) {
            held = -1;
            return;
        }
        std::memcpy(to, colours.data(), colours.size());
        held = in;
    }

    // The next decoded frame into `frame`; false at the end or on an error.
    bool NextFrame() {
        for (;;) {
            const int rc = Lav().avcodec_receive_frame(codec, frame);
            if (rc == 0) {
                ++decoded;
                return true;
            }
            if (rc != AVERROR(EAGAIN)) return false;
            if (drained) return false;
            for (;;) {
                const int r = Lav().av_read_frame(format, packet);
                if (r < 0) {
                    drained = true;
                    Lav().avcodec_send_packet(codec, nullptr);
                    break;
                }
                const bool ours = packet->stream_index == stream;
                // A packet the decoder refuses, or one too short for its
                // frame, is skipped; its frame is then not found, and the
                // palette it carried may not be held. An empty one, which
                // the decoder would take for the end of the stream, codes
                // no frame.
                if (ours) {
                    if (packet->size < whole || packet->size == 0) {
                        held = -1;
                    } else {
                        if (ordered)
                            Tag();
                        else if (sequenced)
                            TagCoded();
                        GivePalette();
                        if (Lav().avcodec_send_packet(codec, packet) < 0) held = -1;
                    }
                }
                Lav().av_packet_unref(packet);
                if (ours) break;
            }
        }
    }

    // The group of the packet of decode index `index`.
    std::ptrdiff_t GroupOf(std::int64_t index) const {
        return (std::upper_bound(groups.begin(), groups.end(), index) - groups.begin()) - 1;
    }

    // Stamps `packet` with its decode index (none for a packet the pass
    // over the movie did not see) and notes where the decoding began.
    void Tag() {
        const auto k = std::lower_bound(dts.begin(), dts.end(), packet->dts);
        const bool known = packet->dts != AV_NOPTS_VALUE && k != dts.end() && *k == packet->dts;
        const std::int64_t index = known ? k - dts.begin() : -1;
        packet->pts = known ? index : AV_NOPTS_VALUE;
        if (from < 0 && known) {
            from = GroupOf(index);
            fromKey = index == groups[std::size_t(from)];
        }
    }

    // The decode index of `packet` among the packets the pass over the
    // movie sent, -1 where it is not known: the one after the packet read
    // before it where that one is known and this one matches it, else the
    // one at its file position of its size.
    std::int64_t Identify() {
        const std::int64_t pos = packet->pos, n = std::int64_t(coded.size());
        if (nextCoded >= 0 && nextCoded < n) {
            const Coded& c = coded[std::size_t(nextCoded)];
            if (c.size == packet->size && (pos < 0 || c.pos < 0 || c.pos == pos)) return nextCoded++;
        }
        nextCoded = -1;
        if (pos < 0) return -1;
        const auto from = std::lower_bound(byPos.begin(), byPos.end(), std::make_pair(pos, std::int64_t(-1)));
        for (auto k = from; k != byPos.end() && k->first == pos; ++k)
            if (coded[std::size_t(k->second)].size == packet->size) {
                nextCoded = k->second + 1;
                return k->second;
            }
        return -1;
    }

    // Stamps `packet` with its decode index (none where it is not known).
    void TagCoded() {
        const std::int64_t index = Identify();
        packet->pts = index >= 0 ? index : AV_NOPTS_VALUE;
        sentCoded = std::max(sentCoded, index);
    }

    // A decoder in the state of one just opened: a flushed one keeps the
    // parameter sets it has read, with which the frames of a stream that
    // starts before them would decode where they did not from the start.
    bool FreshDecoder() {
        Lav().avcodec_free_context(&codec);
        codec = Lav().avcodec_alloc_context3(decoder);
        if (!codec) return false;
        codec->thread_count = 1;
        if (Lav().avcodec_parameters_to_context(codec, format->streams[stream]->codecpar) >= 0 &&
            Lav().avcodec_open2(codec, decoder, nullptr) >= 0)
            return true;
        Lav().avcodec_free_context(&codec);
        return false;
    }

    // Back to the file's first byte with a new decoder, as the pass over
    // the movie decoded it: the frames are then counted as they come.
    bool SeekStart() {
        if (Lav().av_seek_frame(format, stream, 0, AVSEEK_FLAG_BYTE) < 0 || !FreshDecoder()) return false;
        Restart();
        keyAwaited = false;
        nextCoded = 0;
        sentCoded = -1;
        counted = 0;
        return true;
    }

    // Seeks to the file position of the packet of decode index `index`.
    bool SeekCoded(std::int64_t index) {
        if (Lav().av_seek_frame(format, stream, coded[std::size_t(index)].pos, AVSEEK_FLAG_BYTE) < 0) return false;
        Restart();
        nextCoded = index;
        sentCoded = -1;
        counted = -1;
        return true;
    }

    // Decodes forward to frame `index`: counted after a read from the
    // start (and coded by its own packet, where one codes it alone), else
    // known by the packet that codes it, after the first key frame. A
    // decoder holds no more than a few frames back, so a frame not given
    // once packets well past its own have been sent is not coming.
    bool DecodeToFrame(std::int64_t index) {
        constexpr std::int64_t kHeld = 64;
        const std::int64_t own = source[std::size_t(index)];
        if (counted < 0 && own < 0) return false;
        while (NextFrame()) {
            if (counted >= 0) {
                const std::int64_t at = counted++;
                if (at == index) return own < 0 || frame->pts == own;
                if (at > index) return false;
                continue;
            }
            if (keyAwaited) {
                if (!frame->key_frame) continue;
                keyAwaited = false;
            }
            const std::int64_t t = frame->pts;
            const std::int64_t at =
                t != AV_NOPTS_VALUE && t >= 0 && t < std::int64_t(frameOf.size()) ? frameOf[std::size_t(t)] : -1;
            if (at == index) return true;
            if (at > index) return false;
            if (sentCoded > own + kHeld) return false;
        }
        return false;
    }

    // Frame `index` into `frame`: decoded on from the frame read last where
    // it follows that one and `on`, else from the key packet at or before
    // the packet that codes it, or the key packet before that one (seeking
    // to the nearest packet at or before it whose position the file gives),
    // else from the start.
    bool ReadSequenced(std::int64_t index, bool on) {
        if (on && last >= 0 && index == last + 1 && DecodeToFrame(index)) return true;
        const std::int64_t own = source[std::size_t(index)];
        if (own >= 0) {
            auto k = std::upper_bound(keyCoded.begin(), keyCoded.end(), own);
            for (int tries = 0; tries < 2 && k != keyCoded.begin(); ++tries) {
                --k;
                std::int64_t at = *k;
                while (at >= 0 && coded[std::size_t(at)].pos < 0) --at;
                if (at < 0) break;
                if (SeekCoded(at) && DecodeToFrame(index)) return true;
            }
        }
        return SeekStart() && DecodeToFrame(index);
    }

    // Numbers the frames of the movie as a decoder gives them from the
    // start (see sequenced); false where none is given or memory runs out.
    [[nodiscard]] bool IndexFrames() {
        try {
            for (std::size_t k = 0; k < coded.size(); ++k) {
                if (coded[k].key) keyCoded.push_back(std::int64_t(k));
                if (coded[k].pos >= 0) byPos.emplace_back(coded[k].pos, std::int64_t(k));
            }
            std::sort(byPos.begin(), byPos.end());
            if (!SeekStart()) return false;
            // A packet codes a frame, or two (MPEG-4's packed B-frames):
            // more frames than that are not this file's.
            const std::size_t most = 2 * coded.size() + 2;
            const std::int64_t n = std::int64_t(coded.size());
            while (NextFrame()) {
                if (source.size() >= most) return false;
                const std::int64_t t = frame->pts;
                source.push_back(t != AV_NOPTS_VALUE && t >= 0 && t < n ? t : -1);
            }
            // A packet that codes two frames tells neither.
            frameOf.assign(coded.size(), -1);
            constexpr std::int64_t kShared = -2;
            for (std::size_t k = 0; k < source.size(); ++k)
                if (const std::int64_t p = source[k]; p >= 0)
                    frameOf[std::size_t(p)] = frameOf[std::size_t(p)] == -1 ? std::int64_t(k) : kShared;
            for (std::int64_t& p : source)
                if (p >= 0 && frameOf[std::size_t(p)] == kShared) p = -1;
            for (std::int64_t& f : frameOf)
                if (f == kShared) f = -1;
        } catch (const std::bad_alloc&) {
            return false;
        }
        return !source.empty();
    }

    // The index of the frame just decoded, -1 where it cannot be known: a
    // frame of the group the decoding began in, unless it began at that
    // group's key packet, the frame is not one shown ahead of the key frame
    // and how many are is known.
    std::int64_t Place() {
        const std::int64_t t = frame->pts;
        if (t == AV_NOPTS_VALUE || t < 0 || t >= std::int64_t(dts.size()) || from < 0) {
            // Nothing tells where a frame without its stamp stands: none
            // after it is placed until the next seek.
            from = std::numeric_limits<std::ptrdiff_t>::max();
            return -1;
        }
        const std::ptrdiff_t g = GroupOf(t);
        if (g != group) {
            group = g;
            given = 0;
            keyAt = -1;
        }
        const std::int64_t first = groups[std::size_t(g)];
        if (t == first) {
            keyAt = given;
            if (g > from) leading[std::size_t(g)] = given;
        }
        std::int64_t at = -1;
        if (g > from)
            at = first + given;
        else if (g == from && fromKey && keyAt >= 0 && leading[std::size_t(g)] >= 0)
            at = first + leading[std::size_t(g)] + (given - keyAt);
        ++given;
        return at;
    }

    // Seeks to the key packet of group `g`.
    bool SeekGroup(std::ptrdiff_t g) {
        if (Lav().av_seek_frame(format, stream, dts[std::size_t(groups[std::size_t(g)])], AVSEEK_FLAG_BACKWARD) < 0)
            return false;
        Restart();
        from = group = -1;
        fromKey = false;
        given = 0;
        keyAt = -1;
        return true;
    }

    // Decodes forward to the frame of index `index`.
    bool DecodeToIndex(std::int64_t index) {
        while (NextFrame()) {
            const std::int64_t at = Place();
            if (at == index) return true;
            if (at > index) return false;
        }
        return false;
    }

    // Frame `index` into `frame`: decoded on from the frame read last where
    // it follows that one and `on`, else from a seek to its group's key
    // packet where the frames shown ahead of that key frame are known and
    // it is none of them, else from the group before (which gives them),
    // else from the first frame.
    bool ReadOrdered(std::int64_t index, bool on) {
        if (on && last >= 0 && index == last + 1 && DecodeToIndex(index)) return true;
        const std::ptrdiff_t j = GroupOf(index);
        std::ptrdiff_t start = j;
        const std::int64_t ahead = leading[std::size_t(j)];
        if (j > 0 && (ahead < 0 || index < groups[std::size_t(j)] + ahead)) start = j - 1;
        if (SeekGroup(start) && DecodeToIndex(index)) return true;
        return start > 0 && SeekGroup(0) && DecodeToIndex(index);
    }

    // Where the decoder starts anew after the demuxer was moved.
    void Restart() {
        Lav().avcodec_flush_buffers(codec);
        drained = false;
        keyAwaited = !keys.empty();
        held = -1;
        last = -1;
        previous = AV_NOPTS_VALUE;
    }

    // Seeks to the packet at or before the stamp `at`.
    bool SeekStamp(std::int64_t at) {
        if (Lav().av_seek_frame(format, stream, at, AVSEEK_FLAG_BACKWARD) < 0) return false;
        Restart();
        return true;
    }

    // Frame `target` decoded from key frame `k`, or a key frame before it:
    // after a seek to the key frame's presentation stamp, else to its
    // decode stamp. A timestamp seek in an MPEG program or transport stream
    // goes by decode stamps, and not to a key packet: to the presentation
    // stamp it lands inside the group after the key frame, or in the next
    // group (for the first key frame as well); the way that found the frame
    // last is tried first.
    bool ReadFromKey(std::size_t k, std::int64_t target) {
        const Key& key = keys[k];
        if (key.dts == AV_NOPTS_VALUE || key.dts == key.stamp) return SeekStamp(key.stamp) && DecodeTo(target);
        const std::int64_t first = byDecodeStamp ? key.dts : key.stamp, second = byDecodeStamp ? key.stamp : key.dts;
        if (SeekStamp(first) && DecodeTo(target)) return true;
        if (!(SeekStamp(second) && DecodeTo(target))) return false;
        byDecodeStamp = !byDecodeStamp;
        return true;
    }

    // Frame `index`, stamped `target`, into `frame`: decoded on from the
    // frame read last where it follows that one and `on`, else from the key
    // frame at or before it, else one further back (a key frame a container
    // left unstamped, known by its decode stamp, is shown later than that
    // stamp), else the first.
    bool ReadStamped(std::int64_t index, std::int64_t target, bool on) {
        if (on && last >= 0 && index == last + 1 && DecodeTo(target)) return true;
        // Nothing in the movie is flagged key: the demuxer's seek is all
        // there is.
        if (keys.empty()) return SeekStamp(target) && DecodeTo(target);
        const auto after = std::upper_bound(keys.begin(), keys.end(), target,
                                            [](std::int64_t t, const Key& key) { return t < key.stamp; });
        const std::size_t k = after == keys.begin() ? 0 : std::size_t(after - keys.begin()) - 1;
        if (ReadFromKey(k, target)) return true;
        if (k > 0 && ReadFromKey(k - 1, target)) return true;
        return k > 1 && ReadFromKey(0, target);
    }

    // Decodes forward to the frame stamped `target`.
    bool DecodeTo(std::int64_t target) {
        while (NextFrame()) {
            std::int64_t s = StampOf(frame);
            // A frame flushed without a stamp follows the one before it.
            if (s == AV_NOPTS_VALUE && previous != AV_NOPTS_VALUE && step > 0) s = previous + step;
            previous = s;
            // The frames the decoder gives after a seek before its first key
            // frame are decoded from pictures the seek left behind (those of
            // a group the seek landed inside, and those shown ahead of the
            // key frame in an open group, from the group before it).
            if (keyAwaited) {
                if (!frame->key_frame) continue;
                keyAwaited = false;
            }
            if (s == target) return true;
            if (s > target) return false;
        }
        return false;
    }
};

LavReader::LavReader() = default;
LavReader::~LavReader() = default;

void LavReader::Close() { m.reset(); }
bool LavReader::IsOpen() const { return m != nullptr; }

const LavMovieInfo& LavReader::Info() const {
    static const LavMovieInfo none;
    return m ? m->info : none;
}

bool LavReader::Open(const std::filesystem::path& path) {
    Close();
    if (!lumivex::lav::Load()) return false;
    Lav().av_log_set_level(AV_LOG_ERROR);
    auto s = std::make_unique<State>();
    if (Lav().avformat_open_input(&s->format, path.c_str(), nullptr, nullptr) < 0) return false;
    // An AVI's index (idx1, or OpenDML's) is read with its header; a file
    // without one (a recording stopped before it was written) has no entry
    // until packets are read.
    const bool avi =
        s->format->iformat && s->format->iformat->name && std::strcmp(s->format->iformat->name, "avi") == 0;
    bool indexed = false;
    for (unsigned k = 0; k < s->format->nb_streams; ++k)
        if (Lav().avformat_index_get_entries_count(s->format->streams[k]) > 0) indexed = true;
    if (Lav().avformat_find_stream_info(s->format, nullptr) < 0) return false;
    const AVCodec* decoder = nullptr;
    s->stream = Lav().av_find_best_stream(s->format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (s->stream < 0 || !decoder) return false;
    s->decoder = decoder;
    AVStream* st = s->format->streams[s->stream];
    const AVCodecParameters* par = st->codecpar;
    if (par->width <= 0 || par->height <= 0 || std::int64_t(par->width) * par->height > kMaxPixels) return false;
    s->codec = Lav().avcodec_alloc_context3(decoder);
    if (!s->codec || Lav().avcodec_parameters_to_context(s->codec, par) < 0) return false;
    s->codec->thread_count = 1;
    if (Lav().avcodec_open2(s->codec, decoder, nullptr) < 0) return false;
    s->packet = Lav().av_packet_alloc();
    s->frame = Lav().av_frame_alloc();
    if (!s->packet || !s->frame) return false;

    // An AVI stamps its packets in decode order and leaves the frames of a
    // codec that shows frames in another order without presentation stamps
    // (or with the stamps its parser guesses, a frame off): such frames are
    // numbered as the decoder gives them.
    const AVCodecDescriptor* coding = Lav().avcodec_descriptor_get(par->codec_id);
    s->ordered = avi && coding && (coding->props & AV_CODEC_PROP_REORDER);

    // An MPEG program or transport stream, whose stamps may start again
    // inside the file, and whose packets can be found again by their file
    // positions: the packets are kept for numbering its frames as the
    // decoder gives them (see State::sequenced).
    const int flags = s->format->iformat ? s->format->iformat->flags : 0;
    const bool sequencing = (flags & AVFMT_TS_DISCONT) && !(flags & AVFMT_NO_BYTE_SEEK);
    bool restarts = false, unkeyedStart = false;
    std::int64_t lastDecode = AV_NOPTS_VALUE;

    // The demux-only pass: every video packet's stamp, in presentation
    // order, the key frames' and the palettes.
    std::int64_t packets = 0, keyed = 0, largest = 0;
    bool unstamped = false;
    while (Lav().av_read_frame(s->format, s->packet) >= 0) {
        if (s->packet->stream_index == s->stream) {
            if (!s->NotePalette()) {
                Lav().av_packet_unref(s->packet);
                return false;
            }
            if (sequencing && s->packet->size > 0) {
                const std::int64_t d = State::DecodeStampOf(s->packet);
                if (d != AV_NOPTS_VALUE) {
                    if (lastDecode != AV_NOPTS_VALUE && d < lastDecode) restarts = true;
                    lastDecode = d;
                }
                const bool key = s->packet->flags & AV_PKT_FLAG_KEY;
                if (s->coded.empty() && !key) unkeyedStart = true;
                try {
                    s->coded.push_back({s->packet->pos, s->packet->size, key});
                } catch (const std::bad_alloc&) {
                    Lav().av_packet_unref(s->packet);
                    return false;
                }
            }
            // An empty packet (a frame a capture program dropped) codes no
            // frame.
            if (s->ordered && s->packet->size > 0) {
                const std::int64_t d = s->packet->dts;
                if (d == AV_NOPTS_VALUE || (!s->dts.empty() && d <= s->dts.back())) {
                    s->ordered = false;
                } else {
                    try {
                        if (s->packet->flags & AV_PKT_FLAG_KEY) s->groups.push_back(std::int64_t(s->dts.size()));
                        s->dts.push_back(d);
                    } catch (const std::bad_alloc&) {
                        Lav().av_packet_unref(s->packet);
                        return false;
                    }
                }
            }
            ++packets;
            if (s->packet->flags & AV_PKT_FLAG_KEY) ++keyed;
            largest = std::max<std::int64_t>(largest, s->packet->size);
            const std::int64_t t = s->packet->pts, d = s->packet->dts;
            const bool key = s->packet->flags & AV_PKT_FLAG_KEY;
            if (t != AV_NOPTS_VALUE) {
                s->stamps.push_back(t);
                if (key) s->keys.push_back({t, d});
            } else {
                unstamped = true;
                if (key && d != AV_NOPTS_VALUE) s->keys.push_back({d, d});
            }
        }
        Lav().av_packet_unref(s->packet);
    }
    std::sort(s->stamps.begin(), s->stamps.end());
    s->stamps.erase(std::unique(s->stamps.begin(), s->stamps.end()), s->stamps.end());
    std::sort(s->keys.begin(), s->keys.end(),
              [](const State::Key& a, const State::Key& b) { return a.stamp < b.stamp; });
    // A raw frame holds its rows padded as the container pads them, or, in
    // a movie whose whole frames are shorter (written unpadded), at least
    // its rows unpadded. A movie of one frame has no other to tell the
    // layout by: its frame holds the rows unpadded exactly, or padded.
    const RawRows rows = RawRowsOf(par);
    if (rows.packed > 0) {
        const std::int64_t sized = packets > 1 || largest == rows.packed ? largest : rows.padded;
        s->whole = std::max(rows.packed, std::min(rows.padded, sized));
    }
    // An AVI without its index, every packet flagged key, where the codec
    // codes frames from the ones before them: the flags tell nothing. It is
    // how FFmpeg's AVI demuxer flags the frames of such a file (a recording
    // stopped before the index was written): a frame between key frames,
    // decoded from the picture of another one, would come back wrong. So
    // too an index that flags every frame key, as some writers leave it,
    // for a codec whose frames do not tell a key frame from another one
    // (where they do, as H.264's and FFV1's, an index of key frames alone
    // is believed). The first frame is then the only one known to be a key
    // frame, and every seek decodes from there. Elsewhere a movie of key
    // frames alone is one, and each seek decodes only its frame.
    const bool keysUnknown = avi && keyed == packets && packets > 1 &&
                             !(coding && (coding->props & AV_CODEC_PROP_INTRA_ONLY)) &&
                             (!indexed || KeysOnlyFlagged(par->codec_id));
    if (keysUnknown && s->keys.size() > 1) s->keys.resize(1);
    if (s->ordered && !s->dts.empty()) {
        if (keysUnknown) s->groups.clear();
        if (s->groups.empty() || s->groups.front() != 0) s->groups.insert(s->groups.begin(), 0);
        // A group of its key frame alone shows nothing ahead of it; nothing
        // comes before the first group's.
        s->leading.assign(s->groups.size(), -1);
        for (std::size_t g = 0; g < s->groups.size(); ++g) {
            const std::int64_t end = g + 1 < s->groups.size() ? s->groups[g + 1] : std::int64_t(s->dts.size());
            if (g == 0 || end - s->groups[g] == 1) s->leading[g] = 0;
        }
        s->stamps = s->dts;
    } else {
        s->ordered = false;
        s->dts.clear();
        s->groups.clear();
    }
    const AVRational rate = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
    // Packets without a stamp of their own (MPEG program streams stamp only
    // some): at a constant rate, frame k is stamped first + k frame
    // durations, as the decoder stamps its frames.
    if (!s->ordered && (unstamped || std::int64_t(s->stamps.size()) != packets) && !s->stamps.empty() && rate.num > 0 &&
        rate.den > 0) {
        const AVRational step = Lav().av_div_q(av_inv_q(rate), st->time_base);
        if (step.den == 1 && step.num > 0) {
            s->step = step.num;
            const std::int64_t first = s->stamps.front();
            s->stamps.resize(static_cast<std::size_t>(packets));
            for (std::int64_t k = 0; k < packets; ++k) s->stamps[std::size_t(k)] = first + k * step.num;
        }
    }
    if (s->stamps.empty()) return false;
    const std::int64_t firstStamp = s->stamps.front();
    // Stamps that start again, or a first packet that is no key frame: the
    // frames are numbered as the decoder gives them from the start.
    s->sequenced = sequencing && s->whole == 0 && keyed > 0 && (restarts || unkeyedStart);
    if (s->sequenced) {
        if (!s->IndexFrames()) return false;
        try {
            s->stamps.resize(s->source.size());
        } catch (const std::bad_alloc&) {
            return false;
        }
        std::iota(s->stamps.begin(), s->stamps.end(), std::int64_t(0));
    } else {
        s->coded = {};
    }
    if (!(s->sequenced ? s->SeekStart() : s->ordered ? s->SeekGroup(0) : s->SeekStamp(s->stamps.front()))) return false;

    LavMovieInfo& i = s->info;
    i.width = par->width;
    i.height = par->height;
    AVRational sar = Lav().av_guess_sample_aspect_ratio(s->format, st, nullptr);
    if (sar.num <= 0 || sar.den <= 0) sar = AVRational{1, 1};
    Lav().av_reduce(&i.aspectX, &i.aspectY, std::int64_t(par->width) * sar.num, std::int64_t(par->height) * sar.den,
                    1 << 30);
    i.frameRate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0.0;
    i.frameCount = static_cast<std::int64_t>(s->stamps.size());
    i.startSeconds = static_cast<double>(firstStamp) * av_q2d(st->time_base);
    if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
        i.duration = st->duration * av_q2d(st->time_base);
    else if (s->format->duration != AV_NOPTS_VALUE && s->format->duration > 0)
        i.duration = static_cast<double>(s->format->duration) / AV_TIME_BASE;
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        const std::time_t t = info.st_mtime;
        gmtime_r(&t, &i.fileTime);
    }
    if (const AVPixFmtDescriptor* d = Lav().av_pix_fmt_desc_get(static_cast<AVPixelFormat>(par->format)))
        i.bitsPerPixel = Lav().av_get_bits_per_pixel(d);
    if (par->bits_per_coded_sample > 0) i.bitsPerPixel = par->bits_per_coded_sample;
    if (const AVCodecDescriptor* d = Lav().avcodec_descriptor_get(par->codec_id))
        i.compression = d->long_name ? d->long_name : d->name;
    i.fourCC = "    ";
    for (int k = 0; k < 4; ++k) {
        const char c = static_cast<char>((par->codec_tag >> (8 * k)) & 0xFF);
        if (par->codec_tag) i.fourCC[k] = (c >= 0x20 && c < 0x7F) ? c : '.';
    }
    for (unsigned k = 0; k < s->format->nb_streams; ++k)
        if (s->format->streams[k]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) i.hasAudio = true;
    m = std::move(s);
    return true;
}

bool LavReader::ReadRgb(std::int64_t index, int mode, std::vector<std::uint8_t>* rgb) {
    if (!m || !rgb || index < 0 || index >= static_cast<std::int64_t>(m->stamps.size())) return false;
    const std::int64_t target = m->stamps[static_cast<std::size_t>(index)];
    bool found = false;
    if (m->sequenced) {
        found = m->codec && m->ReadSequenced(index, mode == 1);
    } else if (m->ordered) {
        found = m->ReadOrdered(index, mode == 1);
    } else {
        found = m->ReadStamped(index, target, mode == 1);
    }
    if (!found) {
        m->last = -1;
        return false;
    }
    const AVFrame* f = m->frame;
    const int w = m->info.width, h = m->info.height;
    if (f->width != w || f->height != h) return false;
    // The JPEG formats are their YUV formats at full range.
    AVPixelFormat from = static_cast<AVPixelFormat>(f->format);
    // A damaged stream may carry any number in these fields: they are read
    // as numbers and checked.
    int space = 0, range = 0;
    std::memcpy(&space, &f->colorspace, sizeof space);
    std::memcpy(&range, &f->color_range, sizeof range);
    if (space <= AVCOL_SPC_RGB || space == AVCOL_SPC_UNSPECIFIED || space >= AVCOL_SPC_NB) space = SWS_CS_DEFAULT;
    bool fullRange = range == AVCOL_RANGE_JPEG;
    switch (from) {
        case AV_PIX_FMT_YUVJ420P: from = AV_PIX_FMT_YUV420P, fullRange = true; break;
        case AV_PIX_FMT_YUVJ422P: from = AV_PIX_FMT_YUV422P, fullRange = true; break;
        case AV_PIX_FMT_YUVJ444P: from = AV_PIX_FMT_YUV444P, fullRange = true; break;
        case AV_PIX_FMT_YUVJ440P: from = AV_PIX_FMT_YUV440P, fullRange = true; break;
        default: break;
    }
    m->sws =
        Lav().sws_getCachedContext(m->sws, w, h, from, w, h, AV_PIX_FMT_RGB24, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!m->sws) return false;
    // The frame's own matrix and range; full-range RGB out.
    const int* table = Lav().sws_getCoefficients(space);
    int *inv = nullptr, *tab = nullptr, srcRange = 0, dstRange = 0, brightness = 0, contrast = 0, saturation = 0;
    if (Lav().sws_getColorspaceDetails(m->sws, &inv, &srcRange, &tab, &dstRange, &brightness, &contrast, &saturation) >=
        0)
        Lav().sws_setColorspaceDetails(m->sws, table, fullRange ? 1 : srcRange, table, 1, brightness, contrast,
                                       saturation);
    if (!m->rgb) {
        AVFrame* to = Lav().av_frame_alloc();
        if (!to) return false;
        to->format = AV_PIX_FMT_RGB24;
        to->width = w;
        to->height = h;
        // Alignment 0: the one this processor's vector code needs.
        if (Lav().av_frame_get_buffer(to, 0) < 0) {
            Lav().av_frame_free(&to);
            return false;
        }
        m->rgb = to;
    }
    if (Lav().sws_scale(m->sws, f->data, f->linesize, 0, h, m->rgb->data, m->rgb->linesize) != h) return false;
    const std::size_t row = std::size_t(w) * 3;
    try {
        rgb->resize(row * std::size_t(h));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int y = 0; y < h; ++y)
        std::memcpy(rgb->data() + row * std::size_t(y), m->rgb->data[0] + std::ptrdiff_t(m->rgb->linesize[0]) * y, row);
    m->last = index;
    return true;
}

std::int64_t LavReader::DecodedFrames() const { return m ? m->decoded : 0; }

double LavReader::FrameSeconds(std::int64_t index) const {
    if (!m || index < 0 || index >= static_cast<std::int64_t>(m->stamps.size())) return 0.0;
    // Numbered as decoded, across stamps that start again: at the movie's
    // rate.
    if (m->sequenced) return m->info.frameRate > 0 ? static_cast<double>(index) / m->info.frameRate : 0.0;
    const AVRational base = m->format->streams[m->stream]->time_base;
    return static_cast<double>(m->stamps[std::size_t(index)] - m->stamps.front()) * av_q2d(base);
}

int LavReader::ReadFrame(const std::shared_ptr<CVmManager>& manager, CImage* image, std::int64_t index, int mode,
                         const SerRect* rect) {
    if (!m || !image) return kBad;
    const int W = m->info.width, H = m->info.height;
    SerRect r{0, 0, W, H};
    if (rect) {
        r.left = std::max(rect->left, 0);
        r.top = std::max(rect->top, 0);
        r.right = std::min(rect->right, W);
        r.bottom = std::min(rect->bottom, H);
    }
    if (r.left >= r.right || r.top >= r.bottom) return kBad;
    std::vector<std::uint8_t> rgb;
    if (!ReadRgb(index, mode, &rgb)) return kBad;
    const int w = r.right - r.left, h = r.bottom - r.top;
    try {
        if (!image->IsEmpty()) image->Empty();
        // Nothing of what the image held before (another file's scale, flags
        // or header facts) describes this frame.
        image->ResetReadFacts();
        image->SetPlanes(3);
        image->SetBitsPixel(DataTypeReal32);
        image->SetSigned(false);
        image->SetWidth(w);
        image->SetHeight(h);
        image->SetBscale(1.0);
        image->SetBzero(0.0);
        image->SetOrgWidth(w);
        image->SetOrgHeight(h);
        image->SetOrgPlanes(3);
        if (!image->AllocImage(manager)) return kNoMemory;
        for (int p = 0; p < 3; ++p)
            for (int y = 0; y < h; ++y) {
                auto* to = reinterpret_cast<float*>(image->GetVmImage()->GetImageAdr(0, y, p, false, false, nullptr));
                if (!to) return kNoMemory;
                const std::uint8_t* from = rgb.data() + (std::size_t(r.top + y) * W + r.left) * 3 + p;
                for (int x = 0; x < w; ++x) to[x] = from[3 * x];
            }
        if (!image->AllocLevel()) return kNoMemory;
        for (int p = 0; p < 3; ++p)
            if (!image->SetLevel(p, 0.0, 255.0)) return kNoMemory;
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    } catch (const lumivex::CVmManagerException&) {
        return kNoMemory;
    }
    image->SetSourceType(SourceTypeInt8);
    return kDone;
}
