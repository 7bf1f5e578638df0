// The PepKivo script methods that give scripts the instrument's drives:
// searches into its ten search lists and reading them by index, copies
// between PC and instrument, volume values, folders, deletion, formatting,
// and the path test. Each checks its arguments and calls one operation of
// the instrument (null when the wrapper's instrument is gone, which answers
// as a closed instrument does).
#pragma once

#include "platform/base/objects/ROCParam.h"

class CInstrument;

namespace DeviceFileMethods {

int USBFindFiles(CInstrument* instrument, ROCParams* args, ROCParam** result);
int USBFindFolder(CInstrument* instrument, ROCParams* args, ROCParam** result);
int USBFindFilesRecursive(CInstrument* instrument, ROCParams* args, ROCParam** result);
int SearchResultByIndex(CInstrument* instrument, ROCParams* args, ROCParam** result);
int USBCopyFile2Kivo(CInstrument* instrument, ROCParams* args, ROCParam** result);
int USBCopyFile2PC(CInstrument* instrument, ROCParams* args, ROCParam** result);
int USBGetVolumeAvailableSize(CInstrument* instrument, ROCParams* args, ROCParam** result);
int USBGetVolumeSize(CInstrument* instrument, ROCParams* args, ROCParam** result);
int USBGetVolumeStatus(CInstrument* instrument, ROCParams* args, ROCParam** result);
int USBCreateDir(CInstrument* instrument, ROCParams* args, ROCParam** result);
int USBDeleteDir(CInstrument* instrument, ROCParams* args, ROCParam** result);
int USBDeleteFile(CInstrument* instrument, ROCParams* args, ROCParam** result);
int USBFormat(CInstrument* instrument, ROCParams* args, ROCParam** result);
int Test(CInstrument* instrument, ROCParams* args, ROCParam** result);

}  // namespace DeviceFileMethods
