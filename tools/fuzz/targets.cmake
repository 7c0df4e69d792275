# The fuzz targets: fuzz_<name> from fuzz_<name>.cpp, with the libraries
# its reader lives in. Read by the fuzz build (tools/fuzz/CMakeLists.txt) and
# by the main build, which registers one smoke run per name.
set(LUMIVEX_FUZZ_TARGETS
  fits               qorfts
  history_block      qorcim
  history_script     qorcim
  tiff               qortif
  png                qorpng
  bmp                qorbmp
  gif                qorgif
  jpeg               qorjpg
  exif               qorexf
  sbig               qorsbg
  photocd            qorpcd
  bitran             qorbrn
  mutoh              qormtf
  file_front         qorios_core
  text_file          qorios_core
  script             qordcm_core
  profile            qordcm_core
  shift_files        qordcm_core
  calibration_lists  qorthm
  photo_info         qorthm
  batch_records      qorbtc
  selection_record   lumivex_document_core
  cr3                qorcrw
  tiff_structure     qorraw
  camera_raw         qorraw
  canon              qorcrw
  arw                qorarw
  nef                qornef
  raf                qorraf
  clipboard_image    qorclp_core
  http_reply         qorcst_core)
list(APPEND LUMIVEX_FUZZ_TARGETS star_catalog qorimp)
list(APPEND LUMIVEX_FUZZ_TARGETS tone_curve qord01_core)
list(APPEND LUMIVEX_FUZZ_TARGETS wcs_solution qorimp)
list(APPEND LUMIVEX_FUZZ_TARGETS rcastro_output qord01_core)
list(APPEND LUMIVEX_FUZZ_TARGETS flat qord01_core)
list(APPEND LUMIVEX_FUZZ_TARGETS custom_filter qord01_core)
list(APPEND LUMIVEX_FUZZ_TARGETS ser qormov_core)
list(APPEND LUMIVEX_FUZZ_TARGETS stream_probes qormov_core)
list(APPEND LUMIVEX_FUZZ_TARGETS lav qormov_core)
list(APPEND LUMIVEX_FUZZ_TARGETS tone_curve_value qorcve_core)
list(APPEND LUMIVEX_FUZZ_TARGETS workflow_file qorflw_core)
list(APPEND LUMIVEX_FUZZ_TARGETS pixel_map_csv qordbt_core)
list(APPEND LUMIVEX_FUZZ_TARGETS read_front lumivex_formats)
list(APPEND LUMIVEX_FUZZ_TARGETS raw_helper qoxior_core)
