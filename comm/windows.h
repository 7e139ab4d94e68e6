#pragma once
// The communication windows in the main window. New communication windows
// register here: an opener below and their registerAction line in
// registerWindows() (comm/windows.cpp). Each window is created on first
// use and kept; all but the retransmission window are shown modally.

class QWidget;

namespace comm {

int openTFQP_Port(QWidget *parent);
int openTFTimeoutQP(QWidget *parent);
int openTEdit_Temp_Params(QWidget *parent);
int openTFStandby(QWidget *parent);
void openTFRetrASDU(QWidget *parent); // shown without blocking
int openTFDirectTarvel(QWidget *parent);

// Registers the openers with miCommunications, miTimeouts, miTimeParams,
// miStandby, miRetrAsdu and miDirections of the main window, channel
// control with tbControlChanel, the device commands with miProfiles and the
// meter data bindings with miHardCounts.
void registerWindows();

} // namespace comm
