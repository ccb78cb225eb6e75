// Projectiles, snake parts and the menu buttons' shadows: "isWhite" (hit
// flash), "isTransparent" (a killed snake part that keeps its place in the
// chain but reads as gone) and "isGray" (shades of grey).
#ifdef GL_ES
precision mediump float;
#endif

varying vec4 v_color;
varying vec2 v_texCoord;
uniform sampler2D u_texture;

uniform int isWhite;
uniform int isTransparent;
uniform int isGray;

void main() {
    vec4 c = texture2D(u_texture, v_texCoord) * v_color;
    if (isGray == 1) {
        // Luma of premultiplied colour is the premultiplied luma.
        c.rgb = vec3(dot(c.rgb, vec3(0.299, 0.587, 0.114)));
    }
    if (isWhite == 1) {
        c = vec4(c.a);
    }
    if (isTransparent == 1) {
        c *= 0.15;
    }
    gl_FragColor = c;
}
