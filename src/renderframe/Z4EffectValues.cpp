#include "renderframe/Z4EffectValues.h"

std::map<std::string, Z4EffectValues::Value>& Z4EffectValues::Values() {
    static std::map<std::string, Value> values;
    return values;
}

void Z4EffectValues::SetFloat(const char* name, float value) {
    SetVector(name, value, 0.0f, 0.0f, 0.0f);
}

void Z4EffectValues::SetVector(const char* name, float x, float y, float z, float w) {
    Value& value = Values()[name];
    value = Value();
    value.mFloats[0] = x;
    value.mFloats[1] = y;
    value.mFloats[2] = z;
    value.mFloats[3] = w;
}

void Z4EffectValues::SetColor(const char* name, const Color& color) {
    SetVector(name, color.r, color.g, color.b, color.a);
}

void Z4EffectValues::SetTarget(const char* name, const Z4RenderTarget* target) {
    Value& value = Values()[name];
    value = Value();
    value.mpTarget = target;
    value.mbTarget = true;
}

void Z4EffectValues::SetMatrix(const char* name, const Matrix4& matrix) {
    Value& value = Values()[name];
    value = Value();
    value.mMatrix = matrix;
    value.mbMatrix = true;
}

const Z4EffectValues::Value* Z4EffectValues::Find(const char* name) {
    const auto found = Values().find(name);
    return found != Values().end() ? &found->second : nullptr;
}

void Z4EffectValues::Clear() {
    Values().clear();
}

std::vector<std::string> Z4EffectValues::GetNames() {
    std::vector<std::string> names;
    for (const auto& [name, value] : Values())
        names.push_back(name);
    return names;
}
