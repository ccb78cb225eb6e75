// Hit and pick-up flash of the hero: "isWhite" 1 draws a flat white
// silhouette that keeps the sprite's own transparency.
#ifdef GL_ES
precision mediump float;
#endif

varying vec4 v_color;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
// Carried by the vertices, so that sprites differing only in these share
// one draw call.
#define isWhite v_effect.x
varying vec4 v_effect;
#define CLEAR_STAYS_CLEAR
#define KEEPS_OPACITY

void main() {
    vec4 c = texture2D(u_texture, v_texCoord) * v_color;
    if (isWhite > 0.5) {
        // Premultiplied output: white at alpha a is (a, a, a, a).
        c = vec4(c.a);
    }
    gl_FragColor = c;
}
