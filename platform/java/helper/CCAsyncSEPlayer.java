package helper;

import java.io.File;
import java.util.ArrayList;
import java.util.List;
import neko.standin.Calls;

/**
 * Stand-in of the asynchronous effect player. Loads wait until deliverLoads(), which stands for
 * the GL thread's turn: each file is then reported through the library's exports.
 */
public final class CCAsyncSEPlayer {
    private static final List<String> pending = new ArrayList<>();
    private static int nextId = 1;

    private CCAsyncSEPlayer() {}

    public static void preloadEffectAsync(String path) {
        Calls.record("CCAsyncSEPlayer", "preloadEffectAsync", path);
        pending.add(path);
    }

    public static void preloadEffectAsyncArray(String paths) {
        Calls.record("CCAsyncSEPlayer", "preloadEffectAsyncArray", paths);
        for (String p : paths.split(",")) {
            if (!p.isEmpty()) pending.add(p);
        }
    }

    public static int playEffectStatic(String path, boolean loop) {
        Calls.record("CCAsyncSEPlayer", "playEffectStatic", path, loop);
        return nextId++;
    }

    public static void setEffectsVolumeStatic(float volume) {
        Calls.record("CCAsyncSEPlayer", "setEffectsVolumeStatic", volume);
    }

    public static void pauseAllEffectsStatic() {
        Calls.record("CCAsyncSEPlayer", "pauseAllEffectsStatic");
    }

    public static void resumeAllEffectsStatic() {
        Calls.record("CCAsyncSEPlayer", "resumeAllEffectsStatic");
    }

    public static void pauseLoadingTask() {
        Calls.record("CCAsyncSEPlayer", "pauseLoadingTask");
    }

    public static void resumeLoadingTask() {
        Calls.record("CCAsyncSEPlayer", "resumeLoadingTask");
    }

    /** Reports every pending load: an existing file as loaded, any other as failed. */
    public static int deliverLoads() {
        List<String> batch = new ArrayList<>(pending);
        pending.clear();
        for (String path : batch) {
            if (new File(path).isFile()) nativeOnLoadSucceed(path);
            else nativeOnLoadFailer(path);
        }
        return batch.size();
    }

    private static native void nativeOnLoadSucceed(String path);

    private static native void nativeOnLoadFailer(String path);
}
