/*
 * Requests enter through the static Dispatch, which hands them to the live object. Serve copies
 * the input, gets an answer from Take, writes it back, logs the request and completes it; creates
 * and closes succeed without a log entry. Take prefers a scripted answer, and its default answers
 * also keep the state that Notify, Block and Frames use. The lock covers the scripts, the log and
 * the callback words but not the device list, so add devices before requests run.
 */
#pragma once
// The bus driver as its user-mode clients see it, played in the kernel
// stand-in with a table of scripted control answers (defaults: acquire mode,
// a current version, instance 0 started, a token, buffers of its own), a log
// of every request with the device it went to, and the switch words it
// queues to the registered thread.
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "driver/controls/AsioRecords.h"
#include "driver/controls/IoControlCodes.h"
#include "platform/wdm/kernel/IoManager.h"
#include "platform/wdm/kernel/UserApc.h"

namespace hvusb_test {

constexpr ULONG kToken = 0x00C0FFEE;

struct Request {
  std::string device;
  ULONG code;
  std::vector<ULONG> input;
  ULONG thread;  // kernel handle of the sending thread
};

// The reported length is separate from the data, so a script can claim fewer or more bytes than it
// supplies; Serve caps the claim at the client's buffer.
struct Answer {
  NTSTATUS status = STATUS_SUCCESS;
  std::vector<ULONG> output;
  int bytes = -1;  // -1: the words of `output`
};

// One object at a time: the constructor and destructor set and clear the shared current_.
class FakeBusDriver {
 public:
  FakeBusDriver() {
    driver_ = wdm::CreateDriverObject(u"\\Driver\\FakeHvusb");
    driver_->MajorFunction[IRP_MJ_CREATE] = driver_->MajorFunction[IRP_MJ_CLOSE] = Dispatch;
    driver_->MajorFunction[IRP_MJ_DEVICE_CONTROL] = Dispatch;
    // Set before the first device is made, because a request to that device is served through it.
    current_ = this;
    AddDevice(u"HVUSB-MASTER");
  }
  ~FakeBusDriver() {
    // The devices go before their driver object, and current_ is cleared once nothing can reach
    // Dispatch.
    for (DEVICE_OBJECT* device : devices_) IoDeleteDevice(device);
    wdm::DeleteDriverObject(driver_);
    current_ = nullptr;
  }

  void AddDevice(const std::u16string& name) {
    UNICODE_STRING text;
    std::u16string full = u"\\DosDevices\\" + name;
    // The counted string points into `full` without copying it, so `full` must live until the
    // device is created.
    RtlInitUnicodeString(&text, full.c_str());
    DEVICE_OBJECT* device = nullptr;
    IoCreateDevice(driver_, sizeof(void*), &text, FILE_DEVICE_UNKNOWN, 0, FALSE, &device);
    std::string narrow(name.begin(), name.end());
    names_[device] = narrow;
    devices_.push_back(device);
  }

  // The next answers to that code, in order; then the defaults again.
  void Script(ULONG code, std::vector<Answer> answers) {
    std::lock_guard<std::mutex> guard(lock_);
    for (Answer& a : answers) scripted_[code].push_back(a);
  }
  void Fail(ULONG code) { Script(code, {Answer{STATUS_UNSUCCESSFUL, {}, 0}}); }

  // Returns a copy, so a test can walk the log while other threads add to it.
  std::vector<Request> Requests() {
    std::lock_guard<std::mutex> guard(lock_);
    return requests_;
  }
  std::vector<ULONG> Codes() {
    std::vector<ULONG> codes;
    for (const Request& r : Requests()) codes.push_back(r.code);
    return codes;
  }
  void ClearLog() {
    std::lock_guard<std::mutex> guard(lock_);
    requests_.clear();
  }

  ULONG CallbackThread() {
    std::lock_guard<std::mutex> guard(lock_);
    return callbackThread_;
  }
  // Queues the switch word to the registered thread, as the bus driver does.
  bool Notify(ULONG word) {
    ULONG thread, routine;
    {
      // The words are copied and the lock dropped before queueing, because a routine that sends a
      // request in turn needs the same lock, which is not recursive.
      std::lock_guard<std::mutex> guard(lock_);
      thread = callbackThread_;
      routine = callbackRoutine_;
    }
    if (!thread || !routine) return false;
    return wdm::QueueUserApc(thread, reinterpret_cast<wdm::UserApcRoutine>(static_cast<uintptr_t>(routine)), word);
  }
  unsigned char* Block() { return block_.data(); }
  ULONG Frames() const { return frames_; }

 private:
  static NTSTATUS Dispatch(DEVICE_OBJECT* device, IRP* irp) { return current_->Serve(device, irp); }

  NTSTATUS Serve(DEVICE_OBJECT* device, IRP* irp) {
    IO_STACK_LOCATION* stack = IoGetCurrentIrpStackLocation(irp);
    NTSTATUS status = STATUS_SUCCESS;
    ULONG_PTR count = 0;
    if (stack->MajorFunction == IRP_MJ_DEVICE_CONTROL) {
      auto& p = stack->Parameters.DeviceIoControl;
      // Input and output share this buffer, so the input is copied out before the answer
      // overwrites it.
      auto* buffer = static_cast<ULONG*>(irp->AssociatedIrp.SystemBuffer);
      Request request{names_[device], p.IoControlCode, {}, wdm::CurrentThreadHandle()};
      // Whole words are logged: 7 input bytes give one word.
      for (ULONG i = 0; i < p.InputBufferLength / 4; ++i) request.input.push_back(buffer[i]);
      Answer answer = Take(request);
      status = answer.status;
      // A default instance table counts 16 x 4 = 64 bytes; with a 4-byte client buffer the next
      // line cuts that to 4.
      count = answer.bytes < 0 ? answer.output.size() * 4 : static_cast<ULONG_PTR>(answer.bytes);
      if (count > p.OutputBufferLength) count = p.OutputBufferLength;
      if (buffer && !answer.output.empty())
        std::memcpy(buffer, answer.output.data(), std::min<size_t>(p.OutputBufferLength, answer.output.size() * 4));
      // Taken after Take has returned, since Take locks the same mutex itself.
      std::lock_guard<std::mutex> guard(lock_);
      requests_.push_back(request);
    }
    irp->IoStatus.Status = status;
    irp->IoStatus.Information = NT_SUCCESS(status) ? count : 0;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return status;
  }

  Answer Take(const Request& request) {
    {
      // The inner block ends the lock before the switch, where the callback cases take it again.
      std::lock_guard<std::mutex> guard(lock_);
      auto it = scripted_.find(request.code);
      if (it != scripted_.end() && !it->second.empty()) {
        Answer a = it->second.front();
        it->second.pop_front();
        return a;
      }
    }
    Answer a;
    switch (request.code) {
      case IOCTL_HVUSB_GET_ACQUIRE_MODE: a.output = {1}; break;
      case IOCTL_HVUSB_GET_VERSION: a.output = {0x01020108}; break;
      // 64 bytes in all; the 1 lands in the low three bits of the first byte, which is entry 0 as
      // started.
      case IOCTL_HVUSB_GET_INSTANCE_TABLE: a.output.assign(16, 0), a.output[0] = 1; break;
      case IOCTL_HVUSB_ASIO_ACQUIRE: a.output = {kToken}; break;
      case IOCTL_HVUSB_ASIO_CREATE_BUFFERS: a.output = MakeBuffers(request.input); break;
      // A scripted answer returns earlier, so it changes no registration and Notify keeps using
      // the previous one.
      case IOCTL_HVUSB_ASIO_SET_CALLBACK: {
        std::lock_guard<std::mutex> guard(lock_);
        callbackThread_ = request.thread;
        callbackRoutine_ = request.input.size() > 1 ? request.input[1] : 0;
        break;
      }
      case IOCTL_HVUSB_ASIO_CLEAR_CALLBACK: {
        std::lock_guard<std::mutex> guard(lock_);
        callbackThread_ = callbackRoutine_ = 0;
        break;
      }
      default: break;
    }
    return a;
  }

  // Input areas first, then the outputs, frames x 4 bytes each.
  std::vector<ULONG> MakeBuffers(const std::vector<ULONG>& input) {
    // Slots 0 to 7 are for inputs and 8 to 15 for outputs, so a request may ask for at most 8 of
    // each.
    std::vector<ULONG> table(16, 0);
    if (input.size() < 5) return table;
    ULONG outputs = input[1], inputs = input[2];
    frames_ = input[4];
    // With 2 inputs, 2 outputs and 64 frames an area is 256 bytes and the block 1024: inputs at 0
    // and 256, outputs at 512 and 768. A new request may move the block, so addresses from an
    // earlier table no longer hold.
    block_.assign((inputs + outputs) * frames_ * 4, 0xEE);
    for (ULONG i = 0; i < inputs; ++i)
      table[i] = static_cast<ULONG>(reinterpret_cast<uintptr_t>(block_.data() + i * frames_ * 4));
    for (ULONG j = 0; j < outputs; ++j)
      table[8 + j] = static_cast<ULONG>(reinterpret_cast<uintptr_t>(block_.data() + (inputs + j) * frames_ * 4));
    return table;
  }

  // Static because a dispatch routine receives just the device and the request, with no object to
  // call.
  static inline FakeBusDriver* current_ = nullptr;
  DRIVER_OBJECT* driver_;
  std::vector<DEVICE_OBJECT*> devices_;
  std::map<DEVICE_OBJECT*, std::string> names_;
  std::mutex lock_;
  std::map<ULONG, std::deque<Answer>> scripted_;
  std::vector<Request> requests_;
  ULONG callbackThread_ = 0;
  ULONG callbackRoutine_ = 0;
  std::vector<unsigned char> block_;
  ULONG frames_ = 0;
};

}  // namespace hvusb_test
