#pragma once
// Texts across JNI. The game's texts are UTF-8; Java strings are UTF-16. The conversion goes
// through UTF-16 (NewString, GetStringRegion) rather than JNI's "modified UTF-8", which
// garbles characters outside the BMP (the emoji in a Facebook name).

#include <jni.h>

#include <string>

namespace platform::jni {

// Invalid input becomes U+FFFD.
std::u16string utf8ToUtf16(const std::string& utf8);
std::string utf16ToUtf8(const char16_t* text, size_t length);

// A new local reference; null when the VM can't make one.
jstring newString(JNIEnv* env, const std::string& utf8);
// "" for a null string.
std::string toUtf8(JNIEnv* env, jstring s);

// A Java string argument that may be null.
class Utf8 {
public:
    Utf8(JNIEnv* env, jstring s) : m_null(s == nullptr), m_text(toUtf8(env, s)) {}
    bool isNull() const { return m_null; }
    // Null for a null string.
    const char* get() const { return m_null ? nullptr : m_text.c_str(); }
    const std::string& str() const { return m_text; }

private:
    bool m_null;
    std::string m_text;
};

}  // namespace platform::jni
