#pragma once
// Keys of the drawing caches: the values a cached drawing was made from,
// their bytes one after the other.
#include <cstring>
#include <string>
#include <type_traits>

namespace kit {

template <class T>
void appendBytes(std::string& key, const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    key.append(bytes, sizeof(T));
}

}  // namespace kit
