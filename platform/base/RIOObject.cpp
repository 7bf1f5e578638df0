/*
 * Detaches a dying object from dispatch and finds a living one's dispatcher.
 */
#include "platform/base/RIOObject.h"

#include "platform/base/PepDispatch.h"

RIOObject::~RIOObject() { PepDetachObject(this); }

PepDispatch* RIOObject::GetDispatch(bool) const { return Dispatcher(const_cast<RIOObject*>(this)); }
