# Progress sinks, the WM_PROGRESS receiver model and the message layer under them.
target_sources(qorcim PRIVATE
  progress/WindowMessage.cpp
  progress/Progress.cpp
  progress/ProgressReceiver.cpp)

target_sources(qorcim_test PRIVATE
  tests/test_progress_messages.cpp
  tests/test_progress_sinks.cpp
  tests/test_progress_receiver.cpp)
