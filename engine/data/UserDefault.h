#pragma once
// Key-value settings in one private file of the writable folder. Values live as text with a
// type tag; a getter of another type parses the text. Values are never logged.

#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class UserDefault {
public:
    static UserDefault* getInstance();

    // A missing key returns the default.
    bool getBoolForKey(const char* key, bool defaultValue = false);
    int getIntegerForKey(const char* key, int defaultValue = 0);
    float getFloatForKey(const char* key, float defaultValue = 0.0f);
    double getDoubleForKey(const char* key, double defaultValue = 0.0);
    std::string getStringForKey(const char* key, const std::string& defaultValue = std::string());

    // Visible to later gets at once; kept across a restart only after flush().
    void setBoolForKey(const char* key, bool value);
    void setIntegerForKey(const char* key, int value);
    void setFloatForKey(const char* key, float value);
    void setDoubleForKey(const char* key, double value);
    void setStringForKey(const char* key, const std::string& value);

    // Writes the whole store atomically, mode 0600. False when the write failed.
    bool flush();

    // The store's file: "UserDefault.xml" in the writable folder.
    static std::string getXMLFilePath();

    // Forgets everything held in memory; the next access re-reads the file (a simulated restart).
    void resetForTests();

private:
    enum class Type : char { String, Integer, Float, Double, Bool };
    struct Value {
        Type type;
        std::string text;
    };

    UserDefault() = default;
    void ensureLoaded();
    const Value* find(const char* key);
    void set(const char* key, Type type, std::string text);

    bool m_loaded = false;
    std::unordered_map<std::string, Value> m_values;
    std::vector<std::string> m_order;  // keys in first-set order, so the file is stable
};

}  // namespace engine
