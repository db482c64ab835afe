// The transmitted pulse: a linear frequency-modulated chirp, described by its
// length, bandwidth, rate, energy and sampling rate.
#pragma once

#include "metadata_framework/general_sar_base.h"

class SARPulse_Obj : public GeneralSAR_Base {
 public:
  SARPulse_Obj();

  // Block "Pulse" of channel 1, or else the parameter-file section "Pulse".
  // Read: 0, or 1 when neither form holds all five values.
  int readhdr(const char* file) override;
  int writehdr(const char* file) override;
  using GeneralSAR_Base::writehdr;
  int clone(SARPulse_Obj* other) const;

  double PulseLength = -999;        // s
  double Bandwidth = -999;          // Hz
  double PulseKRate = -999;         // Hz/s
  double PulseEnergy = -999;        //
  double PulseSamplingRate = -999;  // Hz

 protected:
  void refreshParameters() override;
};
