// FFmpeg's libraries, loaded when the first movie that needs them opens.
//
// They and the libraries they bring (about ninety codecs, network and
// subtitle libraries) are not linked into the program: linked, every run
// maps them and relocates them at start-up, some 15 MiB held before any
// image, while most runs open no movie other than SER. Loaded once, they
// stay for the rest of the run.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace lumivex::lav {

// Every function the movie reader calls, with the library that holds it.
#define LUMIVEX_LAV_FUNCTIONS(X)                  \
    X(avutil, av_div_q)                           \
    X(avutil, av_frame_alloc)                     \
    X(avutil, av_frame_free)                      \
    X(avutil, av_frame_get_buffer)                \
    X(avutil, av_get_bits_per_pixel)              \
    X(avutil, av_log_set_level)                   \
    X(avutil, av_pix_fmt_desc_get)                \
    X(avutil, av_reduce)                          \
    X(avcodec, av_packet_alloc)                   \
    X(avcodec, av_packet_free)                    \
    X(avcodec, av_packet_get_side_data)           \
    X(avcodec, av_packet_new_side_data)           \
    X(avcodec, av_packet_unref)                   \
    X(avcodec, avcodec_alloc_context3)            \
    X(avcodec, avcodec_descriptor_get)            \
    X(avcodec, avcodec_flush_buffers)             \
    X(avcodec, avcodec_free_context)              \
    X(avcodec, avcodec_open2)                     \
    X(avcodec, avcodec_parameters_to_context)     \
    X(avcodec, avcodec_receive_frame)             \
    X(avcodec, avcodec_send_packet)               \
    X(avformat, av_find_best_stream)              \
    X(avformat, av_guess_sample_aspect_ratio)     \
    X(avformat, av_read_frame)                    \
    X(avformat, av_seek_frame)                    \
    X(avformat, avformat_close_input)             \
    X(avformat, avformat_find_stream_info)        \
    X(avformat, avformat_index_get_entries_count) \
    X(avformat, avformat_open_input)              \
    X(swscale, sws_freeContext)                   \
    X(swscale, sws_getCachedContext)              \
    X(swscale, sws_getCoefficients)               \
    X(swscale, sws_getColorspaceDetails)          \
    X(swscale, sws_scale)                         \
    X(swscale, sws_setColorspaceDetails)

struct Functions {
#define LUMIVEX_LAV_MEMBER(library, name) decltype(&::name) name = nullptr;
    LUMIVEX_LAV_FUNCTIONS(LUMIVEX_LAV_MEMBER)
#undef LUMIVEX_LAV_MEMBER
};

// The functions, the libraries loaded at the first call (from any thread);
// null when a library or one of its functions cannot be loaded, then and at
// every later call: no movie is read through them.
const Functions* Load();

// Whether the libraries have been loaded in this process.
bool Loaded();

}  // namespace lumivex::lav
