// Configuration, input and output blocks of the ASAR extraction.
#pragma once

#include <cstddef>

// Length of the file-name texts of the blocks.
constexpr size_t kImagesNameSize = 512;

// Section "imagesConfiguration".
class images_conf {
 public:
  int Memory = 256;  // memory budget, not used by the extraction
  int ReportLevel = 1;
  char ReportFilename[kImagesNameSize] = "images_report.txt";
  int Incore = 0;
  int Verbose = 0;      // non-zero: the informational reports of the run
  int ExtractData = 1;  // non-zero: rasters named after the output and lines copied
};

// Section "imagesInput".
class images_input {
 public:
  char ASA_level1_filename[kImagesNameSize] = "";
  char ASA_dor_vor[kImagesNameSize] = "";
  char ASA_INS_Filename[kImagesNameSize] = "";
};

// Section "imagesOutput".
class images_output {
 public:
  char OutputFile[kImagesNameSize] = "";
};
