/*
 * Turns one recipe into the text of a property list, building it in a string stream and leaving
 * the writing of the file to the caller. Small local helpers emit each key with its value as a
 * real, an integer or four colour channels, so the formatting lives in one place. The keys come
 * out in a fixed order, and equal recipes therefore give equal text. Nearly all values are written
 * even at their defaults; only the visible box and its corner cut are left out when they are not
 * set.
 */
#include "ParticleRecipe.h"

#include <cstdio>
#include <sstream>

namespace assetgen {

namespace {
std::string real(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.4f", v);
    return buf;
}
}  // namespace

std::string ParticleRecipe::toPlist() const {
    std::ostringstream o;
    auto key = [&](const char* k, const std::string& v) {
        o << "    <key>" << k << "</key>\n    <real>" << v << "</real>\n";
    };
    auto integer = [&](const char* k, int v) {
        o << "    <key>" << k << "</key>\n    <integer>" << v << "</integer>\n";
    };
    // Expands a prefix into four keys, such as startColorRed to startColorAlpha. The joined string
    // is a temporary that lives until the call to key returns, so passing its c_str() is fine.
    auto color = [&](const char* prefix, const ParticleColor& c) {
        key((std::string(prefix) + "Red").c_str(), real(c.r));
        key((std::string(prefix) + "Green").c_str(), real(c.g));
        key((std::string(prefix) + "Blue").c_str(), real(c.b));
        key((std::string(prefix) + "Alpha").c_str(), real(c.a));
    };
    o << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
         "<plist version=\"1.0\">\n<dict>\n";
    // Takes the bare name: Particles/Poff.plist becomes Poff. The folder goes first, so that a dot
    // in a folder name cannot be taken for the extension; a name without slash or dot stays whole.
    std::string name = file;
    if (auto slash = name.rfind('/'); slash != std::string::npos) name = name.substr(slash + 1);
    if (auto dot = name.rfind('.'); dot != std::string::npos) name = name.substr(0, dot);
    o << "    <key>configName</key>\n    <string>" << name << "</string>\n";
    integer("maxParticles", maxParticles);
    integer("emitterType", emitterType);
    // The spelling of the keys is part of the format and does not follow the field names:
    // sourceVarX is sourcePositionVariancex, for example. The source position has no field and is
    // always 0.
    const std::pair<const char*, double> reals[] = {
        {"duration", duration},
        {"particleLifespan", lifespan},
        {"particleLifespanVariance", lifespanVariance},
        {"angle", angle},
        {"angleVariance", angleVariance},
        {"speed", speed},
        {"speedVariance", speedVariance},
        {"gravityx", gravityX},
        {"gravityy", gravityY},
        {"sourcePositionx", 0},
        {"sourcePositiony", 0},
        {"sourcePositionVariancex", sourceVarX},
        {"sourcePositionVariancey", sourceVarY},
        {"startParticleSize", startSize},
        {"startParticleSizeVariance", startSizeVariance},
        {"finishParticleSize", finishSize},
        {"finishParticleSizeVariance", finishSizeVariance},
        {"rotationStart", rotationStart},
        {"rotationStartVariance", rotationStartVariance},
        {"rotationEnd", rotationEnd},
        {"rotationEndVariance", rotationEndVariance},
        {"radialAcceleration", radialAcceleration},
        {"radialAccelVariance", radialAccelVariance},
        {"tangentialAcceleration", tangentialAcceleration},
        {"tangentialAccelVariance", tangentialAccelVariance},
        {"maxRadius", maxRadius},
        {"maxRadiusVariance", maxRadiusVariance},
        {"minRadius", minRadius},
        {"minRadiusVariance", minRadiusVariance},
        {"rotatePerSecond", rotatePerSecond},
        {"rotatePerSecondVariance", rotatePerSecondVariance},
    };
    for (const auto& [k, v] : reals) key(k, real(v));
    color("startColor", startColor);
    color("startColorVariance", startColorVariance);
    color("finishColor", finishColor);
    color("finishColorVariance", finishColorVariance);
    integer("blendFuncSource", blendSource);
    integer("blendFuncDestination", blendDestination);
    o << "    <key>textureFileName</key>\n    <string>" << texture << "</string>\n";
    // A width of 0 means the whole texture, expressed by leaving the key out. The box is written
    // as origin and size, for example {{4,4},{56,56}}.
    if (visibleW > 0)
        o << "    <key>textureVisibleRect</key>\n    <string>{{" << visibleX << "," << visibleY << "},{"
          << visibleW << "," << visibleH << "}}</string>\n";
    // The cut describes corners of the visible box, so it is written only together with one.
    if (visibleW > 0 && visibleCut > 0)
        o << "    <key>textureVisibleCut</key>\n    <integer>" << visibleCut << "</integer>\n";
    o << "</dict>\n</plist>\n";
    return o.str();
}

}  // namespace assetgen
