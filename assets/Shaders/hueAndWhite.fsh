// Hue shift ("hue", a fraction of the colour circle) plus the white hit
// flash ("isWhite"). Hue 0 leaves the texture untouched.
#ifdef GL_ES
precision mediump float;
#endif

varying vec4 v_color;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
// Carried by the vertices, so that sprites differing only in these share
// one draw call.
#define hue v_effect.x
#define isWhite v_effect.y
varying vec4 v_effect;
#define CLEAR_STAYS_CLEAR
#define KEEPS_OPACITY

vec3 rgbToHsv(vec3 c) {
    vec4 k = vec4(0.0, -1.0 / 3.0, 2.0 / 3.0, -1.0);
    vec4 p = mix(vec4(c.bg, k.wz), vec4(c.gb, k.xy), step(c.b, c.g));
    vec4 q = mix(vec4(p.xyw, c.r), vec4(c.r, p.yzx), step(p.x, c.r));
    float d = q.x - min(q.w, q.y);
    float e = 1.0e-4;
    return vec3(abs(q.z + (q.w - q.y) / (6.0 * d + e)), d / (q.x + e), q.x);
}

vec3 hsvToRgb(vec3 c) {
    vec3 p = abs(fract(c.xxx + vec3(1.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0);
    return c.z * mix(vec3(1.0), clamp(p - 1.0, 0.0, 1.0), c.y);
}

void main() {
    vec4 t = texture2D(u_texture, v_texCoord);
    if (hue != 0.0) {
        // Hue and saturation do not change when a colour is scaled, so the
        // premultiplied texel is shifted as it is.
        vec3 hsv = rgbToHsv(t.rgb);
        hsv.x = fract(hsv.x + hue);
        t.rgb = hsvToRgb(hsv);
    }
    vec4 c = t * v_color;
    if (isWhite > 0.5) {
        c = vec4(c.a);
    }
    gl_FragColor = c;
}
