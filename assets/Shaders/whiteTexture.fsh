// Projectiles, snake parts and the menu buttons' shadows: "isWhite" (hit
// flash), "isTransparent" (a killed snake part that keeps its place in the
// chain but reads as gone) and "isGray" (shades of grey).
#ifdef GL_ES
precision mediump float;
#endif

varying vec4 v_color;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
// Carried by the vertices, so that sprites differing only in these share
// one draw call.
#define isWhite v_effect.x
#define isTransparent v_effect.y
#define isGray v_effect.z
varying vec4 v_effect;
#define CLEAR_STAYS_CLEAR
#define KEEPS_OPACITY_UNLESS isTransparent

void main() {
    vec4 c = texture2D(u_texture, v_texCoord) * v_color;
    if (isGray > 0.5) {
        // Luma of premultiplied colour is the premultiplied luma.
        c.rgb = vec3(dot(c.rgb, vec3(0.299, 0.587, 0.114)));
    }
    if (isWhite > 0.5) {
        c = vec4(c.a);
    }
    if (isTransparent > 0.5) {
        c *= 0.15;
    }
    gl_FragColor = c;
}
