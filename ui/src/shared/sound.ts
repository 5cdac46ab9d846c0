// Short tones and spoken words for the check-in screens. A device without audio or speech
// simply stays silent: a greeting must never stop a check-in.

export interface Tone {
  frequency: number;
  type?: OscillatorType;
  /** Starting gain, falling exponentially to `endGain` over `seconds`. */
  gain: number;
  endGain: number;
  seconds: number;
}

export function playTone(tone: Tone): void {
  try {
    const AudioContextClass =
      window.AudioContext ?? (window as unknown as { webkitAudioContext?: typeof AudioContext }).webkitAudioContext;
    if (!AudioContextClass) return;
    const context = new AudioContextClass();
    const oscillator = context.createOscillator();
    const volume = context.createGain();
    oscillator.type = tone.type ?? "sine";
    oscillator.frequency.value = tone.frequency;
    volume.gain.setValueAtTime(tone.gain, context.currentTime);
    volume.gain.exponentialRampToValueAtTime(tone.endGain, context.currentTime + tone.seconds);
    oscillator.connect(volume);
    volume.connect(context.destination);
    oscillator.onended = () => void context.close().catch(() => undefined);
    oscillator.start();
    oscillator.stop(context.currentTime + tone.seconds);
  } catch {
    // No audio here.
  }
}

export interface SpeechChoice {
  /** The language the utterance is marked with, e.g. "en-US" or "ar-SA". */
  lang: string;
  /** The first installed voice whose language starts with this is used; none: the default voice. */
  voicePrefix?: string;
}

export function cancelSpeech(): void {
  try {
    window.speechSynthesis?.cancel();
  } catch {
    // No speech here.
  }
}

export function speak(text: string, choice: SpeechChoice): void {
  try {
    const synthesis = window.speechSynthesis;
    if (!synthesis || typeof SpeechSynthesisUtterance === "undefined") return;
    synthesis.cancel();
    const utterance = new SpeechSynthesisUtterance(text);
    utterance.lang = choice.lang;
    if (choice.voicePrefix) {
      const voice = synthesis.getVoices().find((v) => v.lang.toLowerCase().startsWith(choice.voicePrefix!));
      if (voice) utterance.voice = voice;
    }
    synthesis.speak(utterance);
  } catch {
    // No speech here.
  }
}
