#pragma once

#include "core/math/Color.h"
#include "core/math/Matrix4.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class Z4RenderTarget;

// The values effects read, by name, as the parameter blocks set them: four floats, a matrix or a
// target texture. The device has no shader stage, so the values are kept for the draws (and the tests)
// to read. Main thread only.
class Z4EffectValues {
public:
    struct Value {
        float mFloats[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        const Z4RenderTarget* mpTarget = nullptr;
        bool mbTarget = false;
        Matrix4 mMatrix;
        bool mbMatrix = false;
    };

    static void SetFloat(const char* name, float value);
    static void SetVector(const char* name, float x, float y, float z, float w);
    static void SetColor(const char* name, const Color& color);
    static void SetTarget(const char* name, const Z4RenderTarget* target);
    static void SetMatrix(const char* name, const Matrix4& matrix);
    // Null when the name was never set since the last Clear.
    static const Value* Find(const char* name);
    static void Clear();
    // The names set since the last Clear, in name order.
    static std::vector<std::string> GetNames();

private:
    static std::map<std::string, Value>& Values();
};
