/*
 * Hands the static encode, check and decode functions of the built-in algorithms to a caller's
 * functor, one call per algorithm, without creating an encoding object. The functor is taken by
 * value, so results must leave through references or pointers it holds.
 */
#ifndef KIVO_FASTINFOSET_SRC_ALGORITHMTABLES_H
#define KIVO_FASTINFOSET_SRC_ALGORITHMTABLES_H

#include "kivo/fastinfoset/boolencoding.h"
#include "kivo/fastinfoset/cdataencoding.h"
#include "kivo/fastinfoset/numericencoding.h"
#include "kivo/fastinfoset/octetencoding.h"
#include "kivo/fastinfoset/uuidencoding.h"

namespace Kivo
{
namespace FastInfoset
{

// Calls f with each built-in algorithm class's static functions, in the
// order of the algorithm indexes 1 to 10, so both tables list them once.
template <class F> void forEachBuiltinAlgorithm(F f)
{
    // f receives no index, so a call's position is the only sign of it: hexadecimal, called first,
    // is 1. The cast picks the decode overload that matches DecodeMethod, which a functor with
    // deduced parameter types could not do.
    f(&HexEncoding::encode, &HexEncoding::check, static_cast<Encoding::DecodeMethod>(&HexEncoding::decode));
    // The base64 algorithm: DWordEncoding is OctetEncoding over Base64Traits.
    f(&DWordEncoding::encode, &DWordEncoding::check,
      static_cast<Encoding::DecodeMethod>(&DWordEncoding::decode));
    f(&ShortEncoding::encode, &ShortEncoding::check,
      static_cast<Encoding::DecodeMethod>(&ShortEncoding::decode));
    f(&IntEncoding::encode, &IntEncoding::check, static_cast<Encoding::DecodeMethod>(&IntEncoding::decode));
    f(&LongEncoding::encode, &LongEncoding::check,
      static_cast<Encoding::DecodeMethod>(&LongEncoding::decode));
    f(&BoolEncoding::encode, &BoolEncoding::check,
      static_cast<Encoding::DecodeMethod>(&BoolEncoding::decode));
    f(&FloatEncoding::encode, &FloatEncoding::check,
      static_cast<Encoding::DecodeMethod>(&FloatEncoding::decode));
    f(&DoubleEncoding::encode, &DoubleEncoding::check,
      static_cast<Encoding::DecodeMethod>(&DoubleEncoding::decode));
    // Ninth call, matching the 9 that UUIDEncoding::type() returns; a call inserted above would
    // shift it.
    f(&UUIDEncoding::encode, &UUIDEncoding::check,
      static_cast<Encoding::DecodeMethod>(&UUIDEncoding::decode));
    f(&CDataEncoding::encode, &CDataEncoding::check,
      static_cast<Encoding::DecodeMethod>(&CDataEncoding::decode));
}

} // namespace FastInfoset
} // namespace Kivo

#endif
