// Rectangular region of a SAR raster on its two time axes: the fast axis
// (range time, samples) and the slow axis (azimuth time, lines).
#pragma once

#include "metadata_framework/general_sar_base.h"

class ROI_Obj : public GeneralSAR_Base {
 public:
  ROI_Obj();

  // Start, step and number of samples of an axis; the length follows as
  // step × number.  Return 0.
  int SetFastAxe(double start, double delta, int n);
  int SetSlowAxe(double start, double delta, int n);
  // The block `section` of channel 1 of the XML document `file`, or else the
  // parameter-file section of that name.  Read: 0, or 1 when neither form
  // gives the number of samples.  Write: 0 or the writer's code.
  int read_roi(const char* file, const char* section);
  int write_roi(const char* file, const char* section);

  double FastStartTime = 0.0;
  double SlowStartTime = 0.0;
  double FastTimeLength = 0.0;
  double SlowTimeLength = 0.0;
  double FastTimeDelta = 0.0;
  double SlowTimeDelta = 0.0;
  int Samples = 0;
  int Lines = 0;

 protected:
  void refreshParameters() override;
};
