/*
 * Simulates the I/O manager's objects: devices with their names, stacks and lifetimes, driver and
 * file objects, and the counted-string routines that drivers use. A device is created into its
 * driver's list and the name table, may be attached on top of a stack, and is detached before it
 * is deleted. Its memory goes once it is deleted and both its handle count and its object
 * references are 0. Objects are tracked from creation until they are freed, and misuse is reported
 * through ReportViolation. The name table, the stacks and the device lists are changed under the
 * kernel lock.
 */
#include "platform/wdm/kernel/IoManager.h"

#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/wdm/kernel/KernelControl.h"
#include "platform/wdm/kernel/KernelState.h"
#include "platform/wdm/kernel/Pool.h"

using wdm::ReportViolation;

namespace {

// Keys are case-folded names, so callers fold before they look up, insert or erase, and hold the
// kernel lock.
std::map<std::u16string, DEVICE_OBJECT*>& Names() {
  static std::map<std::u16string, DEVICE_OBJECT*> names;
  // The static makes the registration happen once, on first use. Clearing on reset keeps pointers
  // to devices of an earlier run out of the table.
  static bool registered = (wdm::detail::OnReset([] { names.clear(); }), true);
  (void)registered;
  return names;
}

std::string Describe(const char* what, DEVICE_OBJECT* device) {
  std::string text = what;
  if (device->Name[0]) text += " " + wdm::Narrow(device->Name);
  return text;
}

void FreeDeviceMemory(DEVICE_OBJECT* device) {
  wdm::detail::UntrackObject(device);
  std::free(device);
}

}  // namespace

// Length counts bytes, so 8 bytes give 4 characters; the text needs no terminator. A null buffer
// gives an empty string.
std::u16string wdm::ToString(const UNICODE_STRING& string) {
  if (!string.Buffer) return {};
  return std::u16string(string.Buffer, string.Length / sizeof(WCHAR));
}

// Only a to z are folded; other characters, accented letters included, keep their case in name
// lookups and comparisons.
std::u16string wdm::FoldCase(std::u16string text) {
  for (auto& c : text)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  return text;
}

std::u16string wdm::Utf16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

std::string wdm::Narrow(const std::u16string& text) {
  std::string out;
  // A character outside ASCII becomes one question mark, so the text keeps its length.
  for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

DEVICE_OBJECT* wdm::FindNamedDevice(const std::u16string& name) {
  std::lock_guard<std::recursive_mutex> guard(detail::State().lock);
  auto it = Names().find(FoldCase(name));
  return it == Names().end() ? nullptr : it->second;
}

DEVICE_OBJECT* wdm::TopOfStack(DEVICE_OBJECT* device) {
  while (device->AttachedDevice) device = device->AttachedDevice;
  return device;
}

NTSTATUS IoCreateDevice(DRIVER_OBJECT* driver, ULONG extensionSize, UNICODE_STRING* name, ULONG type,
                        ULONG characteristics, BOOLEAN exclusive, DEVICE_OBJECT** device) {
  *device = nullptr;
  if (KeGetCurrentIrql() != PASSIVE_LEVEL) ReportViolation("IoCreateDevice above passive level");
  // The caller's pointer is already null here, so the failing returns below leave no stale device
  // in it.
  if (wdm::detail::ShouldFail("IoCreateDevice")) return STATUS_INSUFFICIENT_RESOURCES;
  std::u16string text = name ? wdm::ToString(*name) : std::u16string();
  // Names have at most 63 characters. The copy below writes no terminator and relies on the zeros
  // from calloc, since Name is later read as a terminated string.
  if (text.size() >= 64) return STATUS_INVALID_PARAMETER;
  std::lock_guard<std::recursive_mutex> guard(wdm::detail::State().lock);
  if (!text.empty() && Names().count(wdm::FoldCase(text))) return STATUS_OBJECT_NAME_COLLISION;
  // The extension shares the device's allocation and starts at the next multiple of 8: a structure
  // of 185 bytes would put it at offset 192. One free therefore releases both.
  size_t head = (sizeof(DEVICE_OBJECT) + 7) & ~size_t(7);
  auto* object = static_cast<DEVICE_OBJECT*>(std::calloc(1, head + extensionSize));
  if (!object) return STATUS_INSUFFICIENT_RESOURCES;
  object->Type = 3;
  object->Size = static_cast<USHORT>(sizeof(DEVICE_OBJECT) + extensionSize);
  object->DriverObject = driver;
  object->DeviceExtension = extensionSize ? reinterpret_cast<char*>(object) + head : nullptr;
  object->DeviceType = type;
  object->Characteristics = characteristics;
  object->Flags = DO_DEVICE_INITIALIZING | (exclusive ? DO_EXCLUSIVE : 0);
  object->StackSize = 1;
  std::copy(text.begin(), text.end(), object->Name);
  if (!text.empty()) Names()[wdm::FoldCase(text)] = object;
  // New devices go to the front of the driver's list, so the newest is found first.
  object->NextDevice = driver->DeviceObject;
  driver->DeviceObject = object;
  // Tracking comes after the name is copied, because the description reads it.
  wdm::detail::TrackObject(object, Describe("device object", object));
  *device = object;
  return STATUS_SUCCESS;
}

void IoDeleteDevice(DEVICE_OBJECT* device) {
  std::lock_guard<std::recursive_mutex> guard(wdm::detail::State().lock);
  // A device that waits for its last reference is still tracked, so DeletePending is what catches
  // a second delete.
  if (!wdm::detail::IsTracked(device) || device->DeletePending) {
    ReportViolation("IoDeleteDevice of a device that does not exist");
    return;
  }
  if (device->AttachedDevice) ReportViolation(Describe("deleted while a device is attached to it:", device));
  if (device->AttachedTo) ReportViolation(Describe("deleted while still attached:", device));
  // The name and the list entry go at once, even if the memory has to stay, so the name can be
  // used again and lookups no longer find the device.
  if (device->Name[0]) Names().erase(wdm::FoldCase(device->Name));
  // The loop walks the links rather than the devices, so removing the first device needs no
  // special case: the link is then the driver's own DeviceObject.
  for (DEVICE_OBJECT** link = &device->DriverObject->DeviceObject; *link; link = &(*link)->NextDevice) {
    if (*link == device) {
      *link = device->NextDevice;
      break;
    }
  }
  // Open handles keep the object until their last close.
  if (device->ReferenceCount > 0 || device->ObjectReferences > 0) {
    // FreeWhenUnreferenced finishes the job when the last handle or reference goes.
    device->DeletePending = TRUE;
    return;
  }
  FreeDeviceMemory(device);
}

DEVICE_OBJECT* IoAttachDeviceToDeviceStack(DEVICE_OBJECT* source, DEVICE_OBJECT* target) {
  if (wdm::detail::ShouldFail("IoAttachDeviceToDeviceStack")) return nullptr;
  std::lock_guard<std::recursive_mutex> guard(wdm::detail::State().lock);
  // The source lands on the current top, which need not be the target. The caller must keep the
  // returned device, as that is the one to send requests to and to detach from later.
  DEVICE_OBJECT* top = wdm::TopOfStack(target);
  top->AttachedDevice = source;
  source->AttachedTo = top;
  // A request needs one stack location per driver it passes: on top of a single device of size 1,
  // the new one gets 2.
  source->StackSize = static_cast<CHAR>(top->StackSize + 1);
  return top;
}

// Takes the lower device, the one that attaching returned, and not the device being removed from
// the stack.
void IoDetachDevice(DEVICE_OBJECT* target) {
  std::lock_guard<std::recursive_mutex> guard(wdm::detail::State().lock);
  DEVICE_OBJECT* above = target->AttachedDevice;
  if (!above) {
    ReportViolation("IoDetachDevice of a device that has nothing attached");
    return;
  }
  above->AttachedTo = nullptr;
  target->AttachedDevice = nullptr;
}

// The caller owes one ObDereferenceObject for the device returned.
DEVICE_OBJECT* IoGetAttachedDeviceReference(DEVICE_OBJECT* device) {
  DEVICE_OBJECT* top = wdm::TopOfStack(device);
  ObReferenceObject(top);
  return top;
}

namespace {
// Called after either count drops. Both must be 0 and the delete already requested; a device that
// was not deleted stays, however often its counts return to 0.
void FreeWhenUnreferenced(DEVICE_OBJECT* device) {
  if (device->DeletePending && device->ReferenceCount == 0 && device->ObjectReferences == 0) {
    std::lock_guard<std::recursive_mutex> guard(wdm::detail::State().lock);
    FreeDeviceMemory(device);
  }
}
}  // namespace

// The pointer is treated as a device object, so driver and file objects must not be passed here.
void ObReferenceObject(void* object) { InterlockedIncrement(&static_cast<DEVICE_OBJECT*>(object)->ObjectReferences); }

void ObDereferenceObject(void* object) {
  auto* device = static_cast<DEVICE_OBJECT*>(object);
  // A count below 0 is reported and, being other than 0, also keeps the device from being freed
  // below.
  if (InterlockedDecrement(&device->ObjectReferences) < 0)
    ReportViolation(Describe("reference released that was not taken:", device));
  FreeWhenUnreferenced(device);
}

void wdm::ReferenceForHandle(DEVICE_OBJECT* device) { InterlockedIncrement(&device->ReferenceCount); }

void wdm::DereferenceForHandle(DEVICE_OBJECT* device) {
  if (InterlockedDecrement(&device->ReferenceCount) < 0) ReportViolation(Describe("handle count below 0:", device));
  FreeWhenUnreferenced(device);
}

BOOLEAN IoIsWdmVersionAvailable(UCHAR major, UCHAR minor) {
  std::lock_guard<std::recursive_mutex> guard(wdm::detail::State().lock);
  const auto& s = wdm::detail::State();
  // With version 1.32 in the state, 1.16 and 1.32 are available and 1.48 is not; a lower major
  // version is available whatever its minor.
  return major < s.wdmMajor || (major == s.wdmMajor && minor <= s.wdmMinor);
}

void IoInvalidateDeviceState(DEVICE_OBJECT*) {}
void IoInvalidateDeviceRelations(DEVICE_OBJECT*, DEVICE_RELATION_TYPE) {}

DRIVER_OBJECT* wdm::CreateDriverObject(const std::u16string& name) {
  // The object must stay the first member: its address is then the address of the whole block,
  // which DeleteDriverObject untracks and frees through the object pointer.
  struct Image {
    DRIVER_OBJECT object;
    DRIVER_EXTENSION extension;
    WCHAR name[64];
  };
  auto* image = static_cast<Image*>(std::calloc(1, sizeof(Image)));
  image->object.Type = 4;
  image->object.DriverExtension = &image->extension;
  image->extension.DriverObject = &image->object;
  size_t n = std::min<size_t>(name.size(), 63);
  std::copy(name.begin(), name.begin() + n, image->name);
  // 128 is the size of the name array in bytes, 64 characters of 2. At most 63 are copied, so a
  // zero from calloc ends the name.
  image->object.DriverName = {static_cast<USHORT>(n * 2), 128, image->name};
  detail::TrackObject(image, "driver object " + Narrow(name));
  return &image->object;
}

void wdm::DeleteDriverObject(DRIVER_OBJECT* driver) {
  // Devices point back to their driver object, so they have to be deleted before it goes.
  if (driver->DeviceObject) ReportViolation("driver unloaded with devices left");
  detail::UntrackObject(driver);
  std::free(driver);
}

FILE_OBJECT* wdm::CreateFileObject(DEVICE_OBJECT* device) {
  auto* file = static_cast<FILE_OBJECT*>(std::calloc(1, sizeof(FILE_OBJECT)));
  file->Type = 5;
  file->Size = sizeof(FILE_OBJECT);
  file->DeviceObject = device;
  detail::TrackObject(file, "file object");
  return file;
}

void wdm::FreeFileObject(FILE_OBJECT* file) {
  detail::UntrackObject(file);
  std::free(file);
}

// Nothing is copied: the string points at text, which must outlive it. For "ab" Length is 4 and
// MaximumLength 6, as only the latter counts the terminator; null text gives 0 for both.
void RtlInitUnicodeString(UNICODE_STRING* string, const WCHAR* text) {
  size_t n = 0;
  if (text)
    while (text[n]) ++n;
  string->Buffer = const_cast<WCHAR*>(text);
  string->Length = static_cast<USHORT>(n * 2);
  string->MaximumLength = static_cast<USHORT>(text ? n * 2 + 2 : 0);
}

void RtlCopyUnicodeString(UNICODE_STRING* target, const UNICODE_STRING* source) {
  if (!source) {
    target->Length = 0;
    return;
  }
  // A source that is too long is cut, not refused. With 10 bytes into a maximum of 6, three
  // characters are copied and no room is left for a terminator.
  USHORT n = std::min(source->Length, target->MaximumLength);
  std::memcpy(target->Buffer, source->Buffer, n);
  target->Length = n;
  if (n + 2 <= target->MaximumLength) target->Buffer[n / 2] = 0;
}

NTSTATUS RtlAppendUnicodeStringToString(UNICODE_STRING* target, const UNICODE_STRING* source) {
  // The sum is computed as int, so two 16-bit lengths cannot wrap round. On failure the target is
  // left unchanged.
  if (target->Length + source->Length > target->MaximumLength) return STATUS_BUFFER_TOO_SMALL;
  std::memcpy(target->Buffer + target->Length / 2, source->Buffer, source->Length);
  target->Length = static_cast<USHORT>(target->Length + source->Length);
  // The terminator is written only where it fits and is not counted in Length, so readers must go
  // by Length.
  if (target->Length + 2 <= target->MaximumLength) target->Buffer[target->Length / 2] = 0;
  return STATUS_SUCCESS;
}

NTSTATUS RtlAppendUnicodeToString(UNICODE_STRING* target, const WCHAR* text) {
  UNICODE_STRING source;
  RtlInitUnicodeString(&source, text);
  return RtlAppendUnicodeStringToString(target, &source);
}

NTSTATUS RtlIntegerToUnicodeString(ULONG value, ULONG base, UNICODE_STRING* string) {
  if (base == 0) base = 10;
  if (base != 2 && base != 8 && base != 10 && base != 16) return STATUS_INVALID_PARAMETER;
  // Base 2 gives the longest result, 32 digits for a 32-bit value.
  WCHAR digits[33];
  int n = 0;
  // Digits come out lowest first: 26 in base 16 gives A, then 1, and the copy below turns them
  // round to 1A. The body runs at least once, so 0 gives the digit 0.
  do {
    ULONG d = value % base;
    digits[n++] = static_cast<WCHAR>(d < 10 ? u'0' + d : u'A' + d - 10);
    value /= base;
  } while (value);
  // This is checked before the first write, so a buffer that is too small keeps its old text.
  if (static_cast<ULONG>(n * 2) > string->MaximumLength) return STATUS_BUFFER_TOO_SMALL;
  for (int i = 0; i < n; ++i) string->Buffer[i] = digits[n - 1 - i];
  string->Length = static_cast<USHORT>(n * 2);
  if (string->Length + 2 <= string->MaximumLength) string->Buffer[n] = 0;
  return STATUS_SUCCESS;
}

BOOLEAN RtlEqualUnicodeString(const UNICODE_STRING* a, const UNICODE_STRING* b, BOOLEAN caseInsensitive) {
  std::u16string x = wdm::ToString(*a), y = wdm::ToString(*b);
  return caseInsensitive ? wdm::FoldCase(x) == wdm::FoldCase(y) : x == y;
}

// The buffer must come from the pool, so a string set up by RtlInitUnicodeString over the caller's
// text does not belong here. Clearing the fields makes a repeated call do nothing.
void RtlFreeUnicodeString(UNICODE_STRING* string) {
  if (string->Buffer) ExFreePool(string->Buffer);
  string->Buffer = nullptr;
  string->Length = string->MaximumLength = 0;
}
